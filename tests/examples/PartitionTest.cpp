// How the demo splits its mesh over ranks: the sectors of all ranks must
// cover every zone's rows exactly once, whatever the rank count or the cuts,
// or a parallel run would lose or double elements; and each element held
// must keep its global number, the halo row included.
#include "RotorStatorMesh.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

using demo::Partition;
using demo::Sector;

struct SplitCase {
    std::string name;
    int nTheta;
    int ranks;
    std::vector<double> cuts;
    std::vector<int> firstRows;  // of each rank, then nTheta
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class Split : public testing::TestWithParam<SplitCase> {};

TEST_P(Split, SectorsMeetAndCoverTheAnnulus) {
    const SplitCase& c = GetParam();
    ASSERT_EQ(c.firstRows.size(), std::size_t(c.ranks + 1));
    for (int r = 0; r < c.ranks; ++r) {
        const Sector rows = Partition{r, c.ranks, c.cuts}.rowsOf(c.nTheta);
        EXPECT_EQ(rows.begin, c.firstRows[std::size_t(r)]) << "rank " << r;
        EXPECT_EQ(rows.end, c.firstRows[std::size_t(r) + 1]) << "rank " << r;
    }
}

INSTANTIATE_TEST_SUITE_P(Demo, Split,
                         testing::Values(SplitCase{"serial", 7, 1, {}, {0, 7}},
                                         SplitCase{"equal, even", 8, 4, {}, {0, 2, 4, 6, 8}},
                                         SplitCase{"equal, uneven", 7, 3, {}, {0, 3, 5, 7}},
                                         SplitCase{"more ranks than rows", 2, 4, {}, {0, 1, 1, 2, 2}},
                                         // Rows of 56 start every 6.43 deg: none in [10, 11).
                                         SplitCase{"narrow sector is empty", 56, 3, {10.0, 11.0}, {0, 2, 2, 56}},
                                         // A row starting on a cut belongs to the sector the cut opens.
                                         SplitCase{"row on a cut", 8, 3, {45.0, 50.0}, {0, 1, 2, 8}},
                                         SplitCase{"last sector empty", 8, 2, {359.0}, {0, 8, 8}}),
                         [](const testing::TestParamInfo<SplitCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// Over all ranks, every zone's entities are owned once, each under its own
// global number; a rank's halo holds the numbers of the next sector's first
// row (the annulus's first row after the last sector).
TEST(Split, EveryEntityIsOwnedOnceUnderItsGlobalNumber) {
    for (int ranks : {1, 2, 3, 5}) {
        const std::size_t zones = demo::RotorStatorMesh(2000).zones().size();
        for (std::size_t z = 0; z < zones; ++z) {
            std::vector<int> owners;
            for (int r = 0; r < ranks; ++r) {
                const demo::RotorStatorMesh mesh(2000, Partition{r, ranks, {}});
                const demo::Zone& zone = mesh.zones()[z];
                owners.resize(zone.geometry.count());
                for (std::uint64_t i = 0; i < zone.owned(); ++i) ++owners[zone.globalIndex(i)];
                if (zone.haloRows == 0) continue;
                const std::uint64_t perRow = zone.geometry.perRow();
                const int next = zone.rows.end % zone.geometry.block.nTheta;
                for (std::uint64_t i = zone.owned(); i < zone.size(); ++i)
                    EXPECT_EQ(zone.globalIndex(i), std::uint64_t(next) * perRow + (i - zone.owned())) << zone.path;
            }
            for (std::size_t g = 0; g < owners.size(); ++g)
                ASSERT_EQ(owners[g], 1) << "zone " << z << ", entity " << g << ", " << ranks << " ranks";
        }
    }
}

}  // namespace
