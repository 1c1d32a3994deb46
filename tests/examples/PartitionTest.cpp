// How the demo splits its mesh over ranks: the sectors of all ranks must
// cover every zone's rows exactly once, whatever the rank count or the cuts,
// or a parallel run would lose or double elements; and each element held
// must keep its global number, the halo row included.
#include "HostArrays.h"
#include "RotorStatorMesh.h"
#include "support/Progress.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <ostream>
#include <set>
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

// What one rank writes to its store, halo included, without MPI: a solver
// node zone holds exactly the node rows its cell zone's cells reach (a cell
// of row j has corners in rows j and j + 1, the last row's in row 0), and
// every element of every zone is the whole annulus's element under its
// global number, bit for bit. A missing, extra or misplaced halo row shows
// here rather than only in the parallel runs' digests.
struct HaloCase {
    std::string name;
    int ranks;
    std::vector<double> cuts;
};

void PrintTo(const HaloCase& c, std::ostream* os) { *os << c.name; }

class Halo : public testing::TestWithParam<HaloCase> {
protected:
    void SetUp() override { demo::Progress::shown = false; }
    void TearDown() override {
        Database::clear();
        demo::Progress::shown = true;
    }
};

// The node rows the cells of `cells` reach, of an annulus of n rows.
std::set<std::uint64_t> nodeRowsReached(Sector cells, int n) {
    std::set<std::uint64_t> rows;
    for (int j = cells.begin; j < cells.end; ++j) {
        rows.insert(std::uint64_t(j));
        rows.insert(std::uint64_t((j + 1) % n));
    }
    return rows;
}

TEST_P(Halo, EachRankHoldsTheNodesItsCellsReachAndEveryElementUnderItsNumber) {
    const HaloCase& c = GetParam();
    const demo::RotorStatorMesh whole(2000);
    std::size_t halos = 0;
    for (int r = 0; r < c.ranks; ++r) {
        const demo::RotorStatorMesh mesh(2000, Partition{r, c.ranks, c.cuts});
        Database::clear();
        mesh.build();
        for (const demo::Zone* cells : mesh.zones(demo::ZoneRole::CellZone)) {
            const demo::Zone& nodes = mesh.zone(cells->solverNodeZone);
            std::set<std::uint64_t> held;
            for (std::uint64_t i = 0; i < nodes.size(); ++i) held.insert(nodes.globalIndex(i) / nodes.geometry.perRow());
            EXPECT_EQ(held, nodeRowsReached(cells->rows, cells->geometry.block.nTheta))
                << nodes.path << ", rank " << r;
            halos += std::size_t(nodes.haloRows);
        }
        for (std::size_t z = 0; z < mesh.zones().size(); ++z) {
            const demo::Zone& zone = mesh.zones()[z];
            for (const demo::Geometric which : zone.geometricArrays()) {
                std::vector<demo::Vec3> annulus(whole.zones()[z].geometry.count());
                whole.zones()[z].geometry.fill(which, 0.0, annulus.data());
                const std::string path = zone.path + "/" + demo::arrayName(which);
                const ArrayHandle<demo::RealArray> stored = Database().find<demo::RealArray>(path, 0, false);
                ASSERT_EQ(stored->count, zone.size()) << path << ", rank " << r;
                for (std::uint64_t i = 0; i < zone.size(); ++i) {
                    const demo::Vec3& expected = annulus[zone.globalIndex(i)];
                    for (int k = 0; k < 3; ++k)
                        ASSERT_EQ(stored->data[i][k], expected[k])
                            << path << ", rank " << r << ", element " << i << " (global " << zone.globalIndex(i) << ")";
                }
            }
        }
    }
    EXPECT_GT(halos, 0u) << "a split of the annulus has halo rows";
}

INSTANTIATE_TEST_SUITE_P(Demo, Halo,
                         testing::Values(HaloCase{"two ranks", 2, {}}, HaloCase{"three ranks", 3, {}},
                                         HaloCase{"empty middle sector", 3, {10.0, 11.0}},
                                         HaloCase{"five ranks", 5, {}}),
                         [](const testing::TestParamInfo<HaloCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

}  // namespace
