// Every compiled path of the kinematic loops against the scalar loops, bit
// for bit (a NaN wherever the scalar loop gives one), for every loop kind:
// on many random elements mixed with signed zeros, subnormals, infinities
// and NaNs; at every length from 0 to 48 (whole groups and partial ones) at
// unaligned starts, in place where the loop allows it and out of place, with
// sentinels around the output, through the loops as the library calls them
// and through their streaming form; just above the streaming size; and split
// on 1 to 16 threads. A path this processor lacks is skipped with a message.
// Set GEOMUTIL_TEST_SEED to repeat a run.
#include "ArrayTransformPaths.h"
#include "ArrayTransformSplit.h"
#include "KinematicLoops.h"
#include "RandomScalars.h"
#include "SameOutput.h"

#include <GeomUtil/ParallelForThreads.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace recipes_test {
namespace {

using geomutil::internal::KinematicConstants;
using geomutil::internal::KinematicLoop;
using geomutil::internal::KinematicLoops;
using geomutil::internal::kinematicPaths;

// A loop kind, the doubles of each of its inputs and of its output per
// element, and which input the output may overwrite.
enum class InPlace { no, vectors, scalars };

struct LoopKind {
    const char* name;
    KinematicLoop KinematicLoops::*loop;
    std::size_t positions, vectors, scalars, width;
    InPlace inPlace;
};

constexpr LoopKind loopKinds[] = {
    {"turning", &KinematicLoops::turning, 3, 0, 0, 3, InPlace::no},
    {"grid velocity", &KinematicLoops::gridVelocity, 3, 0, 0, 3, InPlace::no},
    {"relative velocity", &KinematicLoops::relativeVelocity, 3, 3, 0, 3, InPlace::vectors},
    {"absolute velocity", &KinematicLoops::absoluteVelocity, 3, 3, 0, 3, InPlace::vectors},
    {"complex relative velocity", &KinematicLoops::complexRelativeVelocity, 3, 6, 0, 6, InPlace::vectors},
    {"complex absolute velocity", &KinematicLoops::complexAbsoluteVelocity, 3, 6, 0, 6, InPlace::vectors},
    {"centrifugal", &KinematicLoops::centrifugal, 3, 0, 0, 3, InPlace::no},
    {"cross", &KinematicLoops::cross, 0, 3, 0, 3, InPlace::vectors},
    {"complex cross", &KinematicLoops::complexCross, 0, 6, 0, 6, InPlace::vectors},
    {"relative flux", &KinematicLoops::relativeFlux, 3, 3, 1, 1, InPlace::scalars},
};

constexpr double inf = std::numeric_limits<double>::infinity();

struct ConstantsCase {
    const char* name;
    KinematicConstants k;
};

// Motions whose products meet signed zeros, overflow, underflow and
// infinities; a random one is added at run time.
constexpr ConstantsCase fixedConstants[] = {
    {"at rest", {0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"negative zeros", {-0.0, -0.0, -0.0, -0.0, 0.0, -0.0, -0.0, -0.0, 0.0}},
    {"about z through an offset centre with V", {0, 0, 3.5, 1, -2, 0.25, 0.5, -1, 2}},
    {"overflowing", {1e200, -1e200, 3e150, 1e150, -1e150, 0, 1e308, 0, -1e308}},
    {"underflowing", {1e-160, 3e-161, -2e-160, 1e-162, 0, 0, 1e-300, 0, 0}},
    {"infinite Omega", {inf, 0, 1, 0, 0, 0, 0, 0, 0}},
};

// A bit pattern no loop writes: a NaN with a payload, compared bit for bit.
constexpr std::uint64_t sentinel = 0x7ff4'dead'beef'0002u;
constexpr std::size_t guard = 2;  // sentinel elements on each side

// The inputs of one run: n elements of each input the kind reads.
struct Inputs {
    std::vector<double> positions, vectors, scalars;
};

class KinematicLoopPaths : public ::testing::TestWithParam<std::size_t> {
protected:
    void SetUp() override {
        const auto& path = geomutil::internal::arrayTransformPaths()[GetParam()];
        kinematic = &kinematicPaths()[GetParam()];
        ASSERT_STREQ(kinematic->name, path.name) << "the kinematic table follows the paths' order";
        if (!path.runsHere()) GTEST_SKIP() << "this processor lacks what the " << path.name << " path needs";
        random.seed(testSeed());
        constants.assign(std::begin(fixedConstants), std::end(fixedConstants));
        std::normal_distribution<double> normal;
        KinematicConstants r{};
        for (double* d : {&r.ox, &r.oy, &r.oz, &r.cx, &r.cy, &r.cz, &r.vx, &r.vy, &r.vz}) *d = normal(random);
        constants.push_back({"random", r});
    }

    Inputs randomInputs(const LoopKind& kind, std::size_t n) {
        const auto doubles = [&](std::size_t width) {
            std::vector<double> v(n * width);
            for (double& d : v) d = randomScalar(random);
            return v;
        };
        return {doubles(kind.positions), doubles(kind.vectors), doubles(kind.scalars)};
    }

    // `loop` over elements [start, start + n) of `in`, into an output
    // `shift` doubles past `guard` sentinel elements (in place: over the
    // input the kind may overwrite, copied there first).
    static std::vector<double> run(KinematicLoop loop, const LoopKind& kind, const KinematicConstants& k,
                                   const Inputs& in, std::size_t start, std::size_t n, std::size_t shift,
                                   bool inPlace, const geomutil::ParallelFor* parallelFor = nullptr,
                                   KinematicLoop streaming = nullptr) {
        const std::size_t offset = guard * kind.width + shift;
        std::vector<double> buffer(offset + (n + guard) * kind.width, std::bit_cast<double>(sentinel));
        double* out = buffer.data() + offset;
        const auto from = [&](const std::vector<double>& v, std::size_t width) {
            return width == 0 ? nullptr : v.data() + start * width;
        };
        const double* positions = from(in.positions, kind.positions);
        const double* vectors = from(in.vectors, kind.vectors);
        const double* scalars = from(in.scalars, kind.scalars);
        if (inPlace) {
            const double* overwritten = kind.inPlace == InPlace::vectors ? vectors : scalars;
            std::copy(overwritten, overwritten + n * kind.width, out);
            (kind.inPlace == InPlace::vectors ? vectors : scalars) = out;
        }
        if (parallelFor == nullptr) {
            loop(k, positions, vectors, scalars, out, n);
        } else {
            const geomutil::internal::SplitKinematicLoop split{loop, streaming, kind.vectors, kind.width};
            geomutil::internal::runKinematicLoop(split, k, positions, vectors, scalars, out, n, parallelFor, 0);
        }
        return buffer;
    }

    std::vector<std::pair<const char*, KinematicLoops>> loopSets() const {
        std::vector<std::pair<const char*, KinematicLoops>> sets{{"", kinematic->loops}};
        if (kinematic->streamingLoops.gridVelocity != nullptr)
            sets.emplace_back(", streaming", kinematic->streamingLoops);
        return sets;
    }

    const geomutil::internal::KinematicPath* kinematic = nullptr;
    const KinematicLoops scalar = geomutil::internal::scalarKinematicLoops();
    std::mt19937_64 random;
    std::vector<ConstantsCase> constants;
};

TEST_P(KinematicLoopPaths, MatchTheScalarLoopsOnManyElements) {
    constexpr std::size_t n = 1 << 15;
    for (const LoopKind& kind : loopKinds) {
        for (const ConstantsCase& c : constants) {
            const Inputs in = randomInputs(kind, n);
            const auto expected = run(scalar.*kind.loop, kind, c.k, in, 0, n, 0, false);
            EXPECT_TRUE(sameOutput(expected, run(kinematic->loops.*kind.loop, kind, c.k, in, 0, n, 0, false),
                                   guard * kind.width, n * kind.width))
                << kind.name << ", motion " << c.name;
        }
    }
}

TEST_P(KinematicLoopPaths, MatchAtEveryShortLengthAndStartInPlaceAndNot) {
    for (const auto& [setName, loops] : loopSets()) {
        for (const LoopKind& kind : loopKinds) {
            for (const ConstantsCase& c : constants) {
                for (std::size_t n = 0; n <= 48; ++n) {
                    for (std::size_t start = 0; start < 4; ++start) {
                        const std::size_t shift = (start + 1) % 4;
                        const Inputs in = randomInputs(kind, start + n);
                        for (const bool inPlace : {false, true}) {
                            if (inPlace && kind.inPlace == InPlace::no) continue;
                            const auto expected = run(scalar.*kind.loop, kind, c.k, in, start, n, shift, inPlace);
                            const auto actual = run(loops.*kind.loop, kind, c.k, in, start, n, shift, inPlace);
                            EXPECT_TRUE(sameOutput(expected, actual, guard * kind.width + shift, n * kind.width))
                                << kind.name << setName << ", motion " << c.name << ", length " << n << ", start "
                                << start << (inPlace ? ", in place" : "");
                        }
                    }
                }
            }
        }
    }
}

TEST_P(KinematicLoopPaths, MatchJustAboveTheStreamingSize) {
    if (kinematic->streamingLoops.gridVelocity == nullptr)
        GTEST_SKIP() << "the " << kinematic->name << " path never streams";
    const ConstantsCase& c = constants.back();
    for (const LoopKind& kind : loopKinds) {
        const std::size_t n = geomutil::internal::streamingOutputBytes() / (kind.width * sizeof(double)) + 5;
        const Inputs in = randomInputs(kind, n + 1);
        for (const std::size_t shift : {0u, 1u}) {
            const auto expected = run(scalar.*kind.loop, kind, c.k, in, 1, n, shift, false);
            EXPECT_TRUE(sameOutput(expected, run(kinematic->loops.*kind.loop, kind, c.k, in, 1, n, shift, false),
                                   guard * kind.width + shift, n * kind.width))
                << kind.name << ", length " << n << ", output shifted by " << shift;
        }
    }
}

// Split into chunks on 1 to 16 threads, at a length with a partial chunk
// and a partial group, into outputs shifted by 0 to 3 doubles (chunks then
// start on cache lines at every offset), in place and not.
TEST_P(KinematicLoopPaths, SplitOnOneToSixteenThreadsGiveTheUnsplitBits) {
    const ConstantsCase& c = constants.back();
    const std::size_t n = 20 * geomutil::internal::kChunkElements + 37;
    for (const LoopKind& kind : loopKinds) {
        const Inputs in = randomInputs(kind, n);
        const KinematicLoop loop = kinematic->loops.*kind.loop;
        const KinematicLoop streaming =
            kinematic->streamingLoops.gridVelocity != nullptr ? kinematic->streamingLoops.*kind.loop : nullptr;
        for (const std::size_t shift : {0u, 1u, 2u, 3u}) {
            for (const bool inPlace : {false, true}) {
                if (inPlace && kind.inPlace == InPlace::no) continue;
                const auto unsplit = run(loop, kind, c.k, in, 0, n, shift, inPlace);
                for (unsigned threads = 1; threads <= 16; threads += 5) {
                    const geomutil::ParallelFor parallelFor = geomutil::threadParallelFor(threads, 1);
                    EXPECT_TRUE(sameOutput(unsplit, run(loop, kind, c.k, in, 0, n, shift, inPlace, &parallelFor, streaming),
                                           guard * kind.width + shift, n * kind.width))
                        << kind.name << ", output shifted by " << shift << (inPlace ? ", in place" : "") << ", "
                        << threads << " threads";
                }
            }
        }
    }
}

std::string pathName(const ::testing::TestParamInfo<std::size_t>& info) {
    return geomutil::internal::arrayTransformPaths()[info.param].name;
}

INSTANTIATE_TEST_SUITE_P(EveryCompiledPath, KinematicLoopPaths,
                         ::testing::Range<std::size_t>(0, geomutil::internal::arrayTransformPaths().size()),
                         pathName);

// The scalar loops against the formulas written out here with long double
// arithmetic of exact small integers (every product and sum exact in both):
// a loop that reads a wrong component, sign or input fails.
TEST(KinematicScalarLoops, ComputeTheirFormulasOnExactIntegers) {
    const KinematicConstants k{2, -3, 5, 1, 4, -2, 7, -1, 3};
    const double x[3] = {6, -1, 9}, u[3] = {-4, 8, 2}, uc[6] = {-4, 10, 8, -20, 2, 30}, s[3] = {3, -7, 11},
                 phi[1] = {100};
    const double d[3] = {x[0] - k.cx, x[1] - k.cy, x[2] - k.cz};
    const auto cross = [](const double* a, const double* b, double* r) {
        r[0] = a[1] * b[2] - a[2] * b[1];
        r[1] = a[2] * b[0] - a[0] * b[2];
        r[2] = a[0] * b[1] - a[1] * b[0];
    };
    const double o[3] = {k.ox, k.oy, k.oz};
    double t[3], g[3], cen[3], cu[3], cim[3];
    cross(o, d, t);
    for (int i = 0; i < 3; ++i) g[i] = t[i] + (&k.vx)[i];
    cross(o, t, cen);
    cross(o, u, cu);
    const double uim[3] = {uc[1], uc[3], uc[5]};
    cross(o, uim, cim);
    const KinematicLoops loops = geomutil::internal::scalarKinematicLoops();
    struct Case {
        const char* name;
        KinematicLoop loop;
        const double* vectors;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {"turning", loops.turning, nullptr, {t[0], t[1], t[2]}},
        {"grid velocity", loops.gridVelocity, nullptr, {g[0], g[1], g[2]}},
        {"relative velocity", loops.relativeVelocity, u, {u[0] - g[0], u[1] - g[1], u[2] - g[2]}},
        {"absolute velocity", loops.absoluteVelocity, u, {u[0] + g[0], u[1] + g[1], u[2] + g[2]}},
        {"complex relative velocity", loops.complexRelativeVelocity, uc,
         {uc[0] - g[0], uc[1], uc[2] - g[1], uc[3], uc[4] - g[2], uc[5]}},
        {"complex absolute velocity", loops.complexAbsoluteVelocity, uc,
         {uc[0] + g[0], uc[1], uc[2] + g[1], uc[3], uc[4] + g[2], uc[5]}},
        {"centrifugal", loops.centrifugal, nullptr, {cen[0], cen[1], cen[2]}},
        {"cross", loops.cross, u, {cu[0], cu[1], cu[2]}},
        {"complex cross", loops.complexCross, uc, {cu[0], cim[0], cu[1], cim[1], cu[2], cim[2]}},
        {"relative flux", loops.relativeFlux, s, {phi[0] - (g[0] * s[0] + g[1] * s[1] + g[2] * s[2])}},
    };
    for (const Case& c : cases) {
        std::vector<double> out(c.expected.size(), -1.0);
        c.loop(k, x, c.vectors, phi, out.data(), 1);
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

}  // namespace
}  // namespace recipes_test
