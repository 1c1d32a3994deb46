// Large frame variants and periodic images recomputed through the host's
// parallel-for, read the way a host reads them: the same bits on every
// thread count, the loop split exactly when the array is large enough, and
// a parallel-for that throws in one chunk failing the read as any failed
// read does; the last two through each ready-made parallel-for this build
// compiles.
#include "MeshFixture.h"

#include <GeomUtil/ParallelFor.h>
#include <GeomUtil/ParallelForPool.h>
#include <GeomUtil/ParallelForThreads.h>
#include <GeomUtil/PeriodicImages.h>
#include <GeomUtil/PeriodicPair.h>
#include <GeomUtil/SymmTensor.h>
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

using ComplexScalar = std::complex<double>;
using ComplexSymm = SymmTensor<std::complex<double>, 3>;

enum class Element { real, complex, scalar, complexScalar, complexSymm };

struct LargeVariant {
    const char* name;
    const char* source;
    Element element;
    int loops;  // how many loops of its recompute go to the parallel-for
};

// The images of the pair "row" cover each loop of theirs: positions,
// vectors, a harmonic turned and phase-shifted, real and harmonic scalars,
// and a harmonic tensor (turned, then shifted in a second loop).
constexpr LargeVariant largeVariants[] = {
    {"centroid-frame-rotor", "centroid", Element::real, 1},
    {"velocity-frame-rotor", "velocity", Element::real, 1},
    {"harmonic-frame-rotor", "harmonic", Element::complex, 1},
    {"centroid-periodic-row-2", "centroid", Element::real, 1},
    {"velocity-periodic-row-2", "velocity", Element::real, 1},
    {"harmonic-periodic-row-2", "harmonic", Element::complex, 1},
    {"pressure-periodic-row--1", "pressure", Element::scalar, 1},
    {"pressure-h1-periodic-row-1", "pressure-h1", Element::complexScalar, 1},
    {"strain-h1-periodic-row-1", "strain-h1", Element::complexSymm, 2},
};
constexpr std::size_t firstImage = 3;

int loopsOfEveryVariant() {
    int loops = 0;
    for (const LargeVariant& v : largeVariants) loops += v.loops;
    return loops;
}

class ParallelRecompute : public MeshFixture {
protected:
    void SetUp() override {
        MeshFixture::SetUp();
        resize(3 * geomutil::parallelMinimumElements + 77);
        Database db;
        db.get<std::string>(std::string(zone) + "/solver-node-zone") = "/mesh/rotor-nodes";
        setCellZoneTransformationRecipes<double>(zone, {{"rotor", {"velocity", "harmonic"}}}, {});
        geomutil::declarePeriodicPair(
            geomutil::PeriodicPair::rotation("row", Real(0.6, 0.0, 0.8), Real(0.1, -0.2, 0.3), 0.7, 0.4));
        geomutil::setPeriodicImageRecipes("row", zone, {"centroid", "velocity", "harmonic"}, {2});
        geomutil::setPeriodicImageRecipes("row", zone, {"pressure"}, {-1});
        geomutil::setPeriodicImageRecipes("row", zone, {"pressure-h1", "strain-h1"}, {1});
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
        const std::vector<Real> real = realSamples(n, 4);
        const std::vector<Complex> complex = complexSamples(n, 5), more = complexSamples(n, 6);
        std::vector<double> pressure(n);
        std::vector<ComplexScalar> wave(n);
        std::vector<ComplexSymm> strain(n);
        for (std::size_t i = 0; i < n; ++i) {
            pressure[i] = real[i][0];
            wave[i] = complex[i][1];
            for (std::size_t k = 0; k < 3; ++k) {
                strain[i][k] = complex[i][k];
                strain[i][3 + k] = more[i][k];
            }
        }
        putArray(std::string(zone) + "/pressure", pressure);
        putArray(std::string(zone) + "/pressure-h1", wave);
        putArray(std::string(zone) + "/strain-h1", strain);
        catalogue(zone, "velocity", "Real", "Velocity", std::nullopt);
        catalogue(zone, "harmonic", "Complex", "Pressure", 1);
        catalogue(zone, "pressure", "Real", "Pressure", std::nullopt);
        catalogue(zone, "pressure-h1", "Complex", "Pressure", 1);
        catalogue(zone, "strain-h1", "Complex", "Strain", 1);
        const std::string entries = std::string("/Variables") + zone + "/";
        db.get<std::string>(entries + "pressure/TensorType") = "Scalar";
        db.get<std::string>(entries + "pressure-h1/TensorType") = "Scalar";
        db.get<std::string>(entries + "strain-h1/TensorType") = "SymmTensor";
    }

    static std::vector<double> read(const LargeVariant& v) {
        std::vector<double> out;
        const auto copy = [&](const auto& elements) {
            out.resize(elements.size() * sizeof(elements[0]) / sizeof(double));
            std::memcpy(out.data(), elements.data(), out.size() * sizeof(double));
        };
        const std::uint64_t n = Database().get<std::uint64_t>(std::string(zone) + "/size");
        switch (v.element) {
        case Element::real: copy(computed<Real>(zone, v.name, n)); break;
        case Element::complex: copy(computed<Complex>(zone, v.name, n)); break;
        case Element::scalar: copy(computed<double>(zone, v.name, n)); break;
        case Element::complexScalar: copy(computed<ComplexScalar>(zone, v.name, n)); break;
        case Element::complexSymm: copy(computed<ComplexSymm>(zone, v.name, n)); break;
        }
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
        EXPECT_EQ(loops, loopsOfEveryVariant()) << "every variant's loops go to the parallel-for once each";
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
    EXPECT_EQ(loops, loopsOfEveryVariant());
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
        bool split;
    };
    for (const Case c : {Case{1000, 999, false}, Case{1000, 1000, true}, Case{0, 1, true}, Case{16384, 16383, false},
                         Case{16384, 40000, true}}) {
        geomutil::setParallelFor(counting, c.minimum);
        EXPECT_EQ(geomutil::parallelForMinimumElements(), c.minimum);
        resize(c.n);
        loops = 0;
        for (const LargeVariant& v : largeVariants) read(v);
        EXPECT_EQ(loops, c.split ? loopsOfEveryVariant() : 0) << "minimum " << c.minimum << ", " << c.n << " elements";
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
// A frame variant and a periodic image of the same source.
TEST_P(ParallelRecomputeThrough, AChunkThatThrowsFailsTheReadAsAFailedReadDoes) {
    for (const LargeVariant& v : {largeVariants[0], largeVariants[firstImage]}) {
        geomutil::setParallelFor({});
        const std::vector<double> alone = read(v);
        renew();
        const std::string source = std::string(zone) + "/" + v.source, variant = std::string(zone) + "/" + v.name;
        const int sourceReferences = references(source);
        geomutil::setParallelFor(GetParam().throwingInOneChunk());
        int caught = 0;
        try {
            read(v);
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "a chunk failed") << v.name;
            ++caught;
        }
        EXPECT_EQ(caught, 1) << v.name;
        EXPECT_EQ(references(source), sourceReferences) << v.name;
        EXPECT_FALSE(Database().exists(variant)) << v.name;
        geomutil::setParallelFor({});
        EXPECT_EQ(read(v), alone) << v.name;
    }
}

INSTANTIATE_TEST_SUITE_P(EachParallelFor, ParallelRecomputeThrough, ::testing::ValuesIn(adapters),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace recipes_test
