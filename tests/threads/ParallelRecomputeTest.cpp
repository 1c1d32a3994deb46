// Large frame variants recomputed through the host's parallel-for, read the
// way a host reads them: the same bits on every thread count, the loop
// split exactly when the array is large enough, and a parallel-for that
// throws in one chunk failing the read as any failed read does; the last
// two through each ready-made parallel-for this build compiles.
#include "MeshFixture.h"

#include <GeomUtil/ParallelFor.h>
#include <GeomUtil/ParallelForPool.h>
#include <GeomUtil/ParallelForThreads.h>
#if defined(GEOMUTIL_TEST_OPENMP)
#include <GeomUtil/ParallelForOpenMP.h>
#endif
#if defined(GEOMUTIL_TEST_TBB)
#include <GeomUtil/ParallelForTbb.h>
#endif

#include <cstring>
#include <stdexcept>

namespace recipes_test {
namespace {

constexpr const char* zone = "/mesh/large";

struct LargeVariant {
    const char* name;
    const char* source;
    bool complex;
};

constexpr LargeVariant largeVariants[] = {
    {"centroid-frame-rotor", "centroid", false},
    {"velocity-frame-rotor", "velocity", false},
    {"harmonic-frame-rotor", "harmonic", true},
};

class ParallelRecompute : public MeshFixture {
protected:
    void SetUp() override {
        MeshFixture::SetUp();
        resize(3 * geomutil::parallelMinimumElements + 77);
        Database db;
        db.get<std::string>(std::string(zone) + "/solver-node-zone") = "/mesh/rotor-nodes";
        setCellZoneTransformationRecipes<double>(zone, {{"rotor", {"velocity", "harmonic"}}}, {});
    }
    void TearDown() override {
        geomutil::setParallelFor({});
        MeshFixture::TearDown();
    }

    // The zone's sources at `n` elements, and no variant yet.
    static void resize(std::uint64_t n) {
        Database db;
        db.makeDirAndParents(zone);
        for (const LargeVariant& v : largeVariants)
            if (db.exists(std::string(zone) + "/" + v.name)) db.remove(std::string(zone) + "/" + v.name);
        db.get<std::uint64_t>(std::string(zone) + "/size") = n;
        putArray(std::string(zone) + "/centroid", realSamples(n, 1));
        putArray(std::string(zone) + "/velocity", realSamples(n, 2));
        putArray(std::string(zone) + "/harmonic", complexSamples(n, 3));
        catalogue(zone, "velocity", "Real", "Velocity", std::nullopt);
        catalogue(zone, "harmonic", "Complex", "Pressure", 1);
    }

    static std::vector<double> read(const LargeVariant& v) {
        std::vector<double> out;
        const auto copy = [&](const auto& elements) {
            out.resize(elements.size() * sizeof(elements[0]) / sizeof(double));
            std::memcpy(out.data(), elements.data(), out.size() * sizeof(double));
        };
        if (v.complex)
            copy(computed<Complex>(zone, v.name, Database().get<std::uint64_t>(std::string(zone) + "/size")));
        else
            copy(computed<Real>(zone, v.name, Database().get<std::uint64_t>(std::string(zone) + "/size")));
        return out;
    }

    // A newer stamp on every source, so that every variant is computed again.
    static void renew() {
        Database db;
        for (const LargeVariant& v : largeVariants) db.touch(std::string(zone) + "/" + v.source);
    }

    static int references(const std::string& path) {
        return Database().find<Elements<Real>>(path, 0, false).item->refCount;
    }
};

TEST_F(ParallelRecompute, EveryThreadCountFromOneToSixteenGivesTheBitsOfTheCallingThreadAlone) {
    std::vector<std::vector<double>> alone;
    for (const LargeVariant& v : largeVariants) alone.push_back(read(v));
    for (unsigned threads = 1; threads <= 16; ++threads) {
        int loops = 0;
        geomutil::setParallelFor([&loops, threads](const geomutil::ParallelLoop& loop) {
            ++loops;
            geomutil::splitOnThreads(threads, loop.size(), loop);
        });
        ASSERT_TRUE(geomutil::hasParallelFor());
        renew();
        for (std::size_t i = 0; i < std::size(largeVariants); ++i)
            EXPECT_EQ(read(largeVariants[i]), alone[i]) << largeVariants[i].name << ", " << threads << " threads";
        EXPECT_EQ(loops, 3) << "every variant's loop goes to the parallel-for once";
    }
    geomutil::setParallelFor({});
    EXPECT_FALSE(geomutil::hasParallelFor());
}

TEST_F(ParallelRecompute, ArraysBelowTheMinimumStayOnTheCallingThread) {
    resize(geomutil::parallelMinimumElements - 1);
    int loops = 0;
    geomutil::setParallelFor([&loops](const geomutil::ParallelLoop& loop) {
        ++loops;
        loop(0, loop.size());
    });
    for (const LargeVariant& v : largeVariants) read(v);
    EXPECT_EQ(loops, 0);
    resize(geomutil::parallelMinimumElements);
    for (const LargeVariant& v : largeVariants) read(v);
    EXPECT_EQ(loops, 3);
}

// A host that installs with a minimum of its own has loops split from that
// length on, 0 splitting every one; installing again without one, or
// removing it, brings the library's default back.
TEST_F(ParallelRecompute, AMinimumInstalledWithTheParallelForDecidesWhichArraysAreSplit) {
    int loops = 0;
    const geomutil::ParallelFor counting = [&loops](const geomutil::ParallelLoop& loop) {
        ++loops;
        loop(0, loop.size());
    };
    struct Case {
        std::size_t minimum;
        std::uint64_t n;
        int loops;
    };
    for (const Case c : {Case{1000, 999, 0}, Case{1000, 1000, 3}, Case{0, 1, 3}, Case{16384, 16383, 0},
                         Case{16384, 40000, 3}}) {
        geomutil::setParallelFor(counting, c.minimum);
        EXPECT_EQ(geomutil::parallelForMinimumElements(), c.minimum);
        resize(c.n);
        loops = 0;
        for (const LargeVariant& v : largeVariants) read(v);
        EXPECT_EQ(loops, c.loops) << "minimum " << c.minimum << ", " << c.n << " elements";
    }
    geomutil::setParallelFor(counting);
    EXPECT_EQ(geomutil::parallelForMinimumElements(), geomutil::parallelMinimumElements);
    geomutil::setParallelFor(counting, 10);
    geomutil::setParallelFor({});
    EXPECT_EQ(geomutil::parallelForMinimumElements(), geomutil::parallelMinimumElements);
    EXPECT_FALSE(geomutil::hasParallelFor());
}

// A ready-made parallel-for on 8 threads, and the same one with the host's
// body throwing in the chunk holding the loop's middle.
struct Adapter {
    const char* name;
    geomutil::ParallelFor (*make)();
    geomutil::ParallelFor (*throwingInOneChunk)();
};

void PrintTo(const Adapter& a, std::ostream* os) { *os << a.name; }

// The host's standing pool, alive for the whole test program as a host's
// would be for its run.
geomutil::ThreadPool& pool() {
    static geomutil::ThreadPool standing(8);
    return standing;
}

template <class Split>
geomutil::ParallelFor throwingInTheMiddle(Split split) {
    return [split](const geomutil::ParallelLoop& loop) {
        split(loop.size(), [&](std::size_t begin, std::size_t end) {
            if (begin <= loop.size() / 2 && loop.size() / 2 < end) throw std::runtime_error("a chunk failed");
            loop(begin, end);
        });
    };
}

const Adapter adapters[] = {
    {"threads", [] { return geomutil::threadParallelFor(8, 1); },
     [] {
         return throwingInTheMiddle(
             [](std::size_t size, const auto& body) { geomutil::splitOnThreads(8, size, body); });
     }},
    {"pool", [] { return geomutil::poolParallelFor(pool()); },
     [] {
         return throwingInTheMiddle([](std::size_t size, const auto& body) { pool().split(size, body); });
     }},
#if defined(GEOMUTIL_TEST_OPENMP)
    {"OpenMP", [] { return geomutil::openmpParallelFor(8); },
     [] {
         return throwingInTheMiddle(
             [](std::size_t size, const auto& body) { geomutil::splitWithOpenMP(size, body, 8); });
     }},
#endif
#if defined(GEOMUTIL_TEST_TBB)
    {"TBB", [] { return geomutil::tbbParallelFor(); },
     [] {
         return throwingInTheMiddle([](std::size_t size, const auto& body) { geomutil::splitWithTbb(size, body); });
     }},
#endif
};

class ParallelRecomputeThrough : public ParallelRecompute, public ::testing::WithParamInterface<Adapter> {};

TEST_P(ParallelRecomputeThrough, EveryVariantHasTheBitsOfTheCallingThreadAlone) {
    std::vector<std::vector<double>> alone;
    for (const LargeVariant& v : largeVariants) alone.push_back(read(v));
    geomutil::setParallelFor(GetParam().make());
    for (int round = 0; round < 3; ++round) {
        renew();
        for (std::size_t i = 0; i < std::size(largeVariants); ++i)
            EXPECT_EQ(read(largeVariants[i]), alone[i]) << largeVariants[i].name << ", round " << round;
    }
}

// The read fails with the chunk's exception, once; as after any failed read,
// the variant left invalid is removed, every reference taken on the source
// is given back, and the next read (with no parallel-for) computes it anew.
TEST_P(ParallelRecomputeThrough, AChunkThatThrowsFailsTheReadAsAFailedReadDoes) {
    const std::vector<double> alone = read(largeVariants[0]);
    renew();
    const std::string source = std::string(zone) + "/centroid", variant = std::string(zone) + "/" + largeVariants[0].name;
    const int sourceReferences = references(source);
    geomutil::setParallelFor(GetParam().throwingInOneChunk());
    int caught = 0;
    try {
        read(largeVariants[0]);
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "a chunk failed");
        ++caught;
    }
    EXPECT_EQ(caught, 1);
    EXPECT_EQ(references(source), sourceReferences);
    EXPECT_FALSE(Database().exists(variant));
    geomutil::setParallelFor({});
    EXPECT_EQ(read(largeVariants[0]), alone);
}

INSTANTIATE_TEST_SUITE_P(EachParallelFor, ParallelRecomputeThrough, ::testing::ValuesIn(adapters),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace recipes_test
