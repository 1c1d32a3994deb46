// Every compiled path of the element loops against the transform's own
// members, bit for bit (a NaN only where the members give one), on millions
// of random elements mixed with signed zeros, subnormals, infinities and
// NaNs; then at every length from 0 to 48 (enough for every mix of the
// loops' several-group steps, single groups and partial group), at unaligned
// starts, in place and out of place, with sentinels around the output, both
// through the loops as the library calls them and through their streaming
// form; then just above the output size where the loops start streaming;
// then split into chunks on 1 to 16 threads, below and above that size. The
// tensor loops go through the same against geomutil::rotateTensor. A
// path this processor lacks is skipped with a message. Set
// GEOMUTIL_TEST_SEED to repeat a run.
#include "ArrayTransformSplit.h"
#include "ArrayTransforms.h"
#include "MeshFixture.h"
#include "RandomScalars.h"
#include "SameOutput.h"

#include <GeomUtil/ParallelForThreads.h>
#include <GeomUtil/TensorTransform.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#if defined(__aarch64__) && defined(__linux__)
#include <asm/hwcap.h>
#include <sys/auxv.h>
#endif

namespace recipes_test {
namespace {

using geomutil::Transform;
using geomutil::internal::ArrayTransformPath;
using geomutil::internal::arrayTransformPaths;
using geomutil::internal::ElementLoop;
using geomutil::internal::ElementLoops;

enum class Kind { positions, vectors, complexVectors };

struct KindCase {
    const char* name;
    Kind kind;
    std::size_t width;  // doubles an element
};

constexpr KindCase kinds[] = {
    {"positions", Kind::positions, 3}, {"vectors", Kind::vectors, 3}, {"complex vectors", Kind::complexVectors, 6}};

ElementLoop loopOf(const ElementLoops& loops, Kind kind) {
    switch (kind) {
        case Kind::positions: return loops.positions;
        case Kind::vectors: return loops.vectors;
        case Kind::complexVectors: return loops.complexVectors;
    }
    return nullptr;
}

// The transform's members over n elements of `source`, as Real or Complex.
template <class E>
std::vector<E> elements(const double* source, std::size_t n) {
    std::vector<E> out(n);
    if (n != 0) std::memcpy(static_cast<void*>(out.data()), source, n * sizeof(E));
    return out;
}

::testing::AssertionResult matchesMembers(Kind kind, const Transform<double>& t, const double* source,
                                          const double* actual, std::size_t n) {
    switch (kind) {
        case Kind::positions: return sameBits(mappedPositions(t, elements<Real>(source, n)), elements<Real>(actual, n));
        case Kind::vectors: return sameBits(mappedVectors(t, elements<Real>(source, n)), elements<Real>(actual, n));
        case Kind::complexVectors:
            return sameBits(mappedVectors(t, elements<Complex>(source, n)), elements<Complex>(actual, n));
    }
    return ::testing::AssertionFailure() << "unknown kind";
}

constexpr double inf = std::numeric_limits<double>::infinity();

struct QuaternionCase {
    const char* name;
    double w, x, y, z;
};

// Fixed quaternions whose products meet signed zeros, overflow, underflow
// and infinities; a random unit quaternion is added to these at run time.
constexpr QuaternionCase fixedQuaternions[] = {
    {"identity", 1.0, 0.0, 0.0, 0.0},
    {"negative identity with negative zeros", -1.0, -0.0, 0.0, -0.0},
    {"all negative zeros", -0.0, -0.0, -0.0, -0.0},
    {"half turn about x", 0.0, 1.0, 0.0, 0.0},
    {"not unit", 2.0, 0.5, -3.0, 1e-3},
    {"overflowing", 1e150, -1e150, 3e150, 1.0},
    {"underflowing", 1e-160, 3e-161, -2e-160, 1e-162},
    {"infinite component", inf, 0.0, 1.0, 0.0},
};

class ArrayTransformPaths : public ::testing::TestWithParam<std::size_t> {
protected:
    void SetUp() override {
        path = &arrayTransformPaths()[GetParam()];
        if (!path->runsHere()) GTEST_SKIP() << "this processor lacks what the " << path->name << " path needs";
        random.seed(testSeed());
        for (const QuaternionCase& q : fixedQuaternions) add(q.name, Transform<double>(q.w, q.x, q.y, q.z));
        std::normal_distribution<double> normal;
        const double w = normal(random), x = normal(random), y = normal(random), z = normal(random);
        const double norm = std::sqrt(w * w + x * x + y * y + z * z);
        add("random unit", Transform<double>(w / norm, x / norm, y / norm, z / norm));
    }

    void add(const char* name, Transform<double> t) {
        t.setOffset(Real(randomScalar(random), randomScalar(random), randomScalar(random)));
        transforms.emplace_back(name, t);
    }

    std::vector<double> randomDoubles(std::size_t count) {
        std::vector<double> v(count);
        for (double& d : v) d = randomScalar(random);
        return v;
    }

    // `loop` over the n elements `start` elements into `source`, into an
    // output `shift` doubles past `guard` sentinel elements (in place: over
    // the output itself, a copy of them); the output must match the members
    // and every sentinel around it must be left as it was.
    static ::testing::AssertionResult runMatches(ElementLoop loop, const KindCase& k, const Transform<double>& t,
                                                 const std::vector<double>& source, std::size_t start,
                                                 std::size_t shift, bool inPlace);

    // The loops as the library calls them, and their streaming form if the
    // path has one.
    std::vector<std::pair<const char*, ElementLoops>> loopSets() const {
        std::vector<std::pair<const char*, ElementLoops>> sets{{"", path->loops}};
        if (path->streamingLoops.positions != nullptr) sets.emplace_back(", streaming", path->streamingLoops);
        return sets;
    }

    const ArrayTransformPath* path = nullptr;
    std::mt19937_64 random;
    std::vector<std::pair<const char*, Transform<double>>> transforms;
};

TEST_P(ArrayTransformPaths, MatchTheTransformMembersOnMillionsOfElements) {
    constexpr std::size_t n = 1 << 17;
    for (const KindCase& k : kinds) {
        for (const auto& [name, t] : transforms) {
            const std::vector<double> source = randomDoubles(n * k.width);
            std::vector<double> target(source.size());
            loopOf(path->loops, k.kind)(geomutil::internal::rotationConstants(t), source.data(), target.data(), n);
            EXPECT_TRUE(matchesMembers(k.kind, t, source.data(), target.data(), n))
                << k.name << ", quaternion " << name;
        }
    }
}

// A bit pattern no loop writes: a NaN with a payload, compared bit for bit.
constexpr std::uint64_t sentinel = 0x7ff4'dead'beef'0001u;
constexpr std::size_t guard = 2;  // sentinel elements on each side

::testing::AssertionResult ArrayTransformPaths::runMatches(ElementLoop loop, const KindCase& k,
                                                            const Transform<double>& t,
                                                            const std::vector<double>& source, std::size_t start,
                                                            std::size_t shift, bool inPlace) {
    const std::size_t n = source.size() / k.width - start;
    const double* in = source.data() + start * k.width;
    const std::size_t offset = guard * k.width + shift;
    std::vector<double> buffer(offset + (n + guard) * k.width, std::bit_cast<double>(sentinel));
    double* out = buffer.data() + offset;
    if (inPlace) std::copy(in, in + n * k.width, out);
    loop(geomutil::internal::rotationConstants(t), inPlace ? out : in, out, n);
    if (auto matches = matchesMembers(k.kind, t, in, out, n); !matches) return matches;
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        if (i >= offset && i < offset + n * k.width) continue;
        if (std::bit_cast<std::uint64_t>(buffer[i]) != sentinel)
            return ::testing::AssertionFailure() << "double " << i << " outside the output was written";
    }
    return ::testing::AssertionSuccess();
}

TEST_P(ArrayTransformPaths, MatchAtEveryShortLengthAndStartInPlaceAndNot) {
    for (const auto& [setName, loops] : loopSets()) {
        for (const KindCase& k : kinds) {
            for (const auto& [name, t] : transforms) {
                for (std::size_t n = 0; n <= 48; ++n) {
                    for (std::size_t start = 0; start < 4; ++start) {
                        for (const bool inPlace : {false, true}) {
                            // The output is shifted by 0 to 3 doubles, so that
                            // source and target are differently aligned and
                            // the target meets every alignment to 32 bytes
                            // (streamed stores need a whole vector's).
                            const std::size_t shift = (start + 1) % 4;
                            const std::vector<double> source = randomDoubles((start + n) * k.width);
                            EXPECT_TRUE(runMatches(loopOf(loops, k.kind), k, t, source, start, shift, inPlace))
                                << k.name << setName << ", quaternion " << name << ", length " << n << ", start "
                                << start << (inPlace ? ", in place" : "");
                        }
                    }
                }
            }
        }
    }
}

// One array just above the output size where the loops start streaming,
// into two targets a double apart: one of the complex ones is 8 bytes off a
// 16-byte boundary, which no number of whole elements aligns, and is written
// by the ordinary stores instead.
TEST_P(ArrayTransformPaths, MatchJustAboveTheStreamingSizeInPlaceAndNot) {
    if (path->streamingLoops.positions == nullptr) GTEST_SKIP() << "the " << path->name << " path never streams";
    const auto& [name, t] = transforms.back();
    for (const KindCase& k : kinds) {
        const std::size_t n = geomutil::internal::streamingOutputBytes() / (k.width * sizeof(double)) + 5;
        const std::vector<double> source = randomDoubles((1 + n) * k.width);
        for (const std::size_t shift : {0u, 1u}) {
            for (const bool inPlace : {false, true}) {
                EXPECT_TRUE(runMatches(loopOf(path->loops, k.kind), k, t, source, 1, shift, inPlace))
                    << k.name << ", quaternion " << name << ", length " << n << ", output shifted by " << shift
                    << (inPlace ? ", in place" : "");
            }
        }
    }
}

// Split on every thread count from 1 to 16, each path's loops give the bits
// they give unsplit (NaN payloads aside, as between paths): below the streaming size and just above it (where each
// chunk alone is below it but must stream all the same), at lengths that
// leave a partial chunk and a partial group, into outputs shifted by 0 to 3
// doubles so that the chunks start on cache lines at every offset of the
// array (and, for complex outputs off a 16-byte boundary, on none), in
// place and out of place, with sentinels around the output.
TEST_P(ArrayTransformPaths, SplitOnOneToSixteenThreadsGiveTheUnsplitBits) {
    using geomutil::internal::kChunkElements;
    const auto& [name, t] = transforms.back();
    const auto constants = geomutil::internal::rotationConstants(t);
    for (const KindCase& k : kinds) {
        const geomutil::internal::SplitLoop split{loopOf(path->loops, k.kind),
                                                  path->streamingLoops.positions != nullptr
                                                      ? loopOf(path->streamingLoops, k.kind)
                                                      : nullptr,
                                                  k.width};
        const std::size_t streamingLength = geomutil::internal::streamingOutputBytes() / (k.width * sizeof(double));
        // Every shift and in place at the short length; the streamed one,
        // 16 MiB an output here, out of place at two shifts.
        for (const std::size_t n : {std::size_t(20 * kChunkElements + 37), streamingLength + 5}) {
            const bool streamed = n > streamingLength;
            const std::vector<double> source = randomDoubles(n * k.width);
            for (const std::size_t shift : {0u, 1u, 2u, 3u}) {
                if (streamed && shift > 1) continue;
                for (const bool inPlace : {false, true}) {
                    if (streamed && inPlace) continue;
                    const std::size_t offset = guard * k.width + shift;
                    std::vector<double> unsplit(offset + (n + guard) * k.width, std::bit_cast<double>(sentinel));
                    if (inPlace) std::copy(source.begin(), source.end(), unsplit.begin() + offset);
                    split.loop(constants, inPlace ? unsplit.data() + offset : source.data(), unsplit.data() + offset, n);
                    std::vector<double> buffer(unsplit.size());
                    for (unsigned threads = 1; threads <= 16; ++threads) {
                        std::fill(buffer.begin(), buffer.end(), std::bit_cast<double>(sentinel));
                        if (inPlace) std::copy(source.begin(), source.end(), buffer.begin() + offset);
                        const geomutil::ParallelFor parallelFor = geomutil::threadParallelFor(threads, 1);
                        geomutil::internal::runElementLoop(split, constants,
                                                           inPlace ? buffer.data() + offset : source.data(),
                                                           buffer.data() + offset, n, &parallelFor, 0);
                        EXPECT_TRUE(sameOutput(unsplit, buffer, offset, n * k.width))
                            << k.name << ", length " << n << ", output shifted by " << shift
                            << (inPlace ? ", in place" : "") << ", " << threads << " threads";
                    }
                }
            }
        }
    }
}

// The tensor loops against geomutil::rotateTensor, element by element.
using geomutil::internal::TensorLoop;

struct TensorKindCase {
    const char* name;
    TensorLoop ElementLoops::*loop;
    std::size_t width;                                                             // doubles an element
    void (*rotateOne)(const SquareTensor<double, 3>& r, const double* in, double* out);  // the reference
};

template <class E>
void rotatedOne(const SquareTensor<double, 3>& r, const double* in, double* out) {
    E t;
    std::memcpy(static_cast<void*>(&t), in, sizeof(E));
    const E u = geomutil::rotateTensor(r, t);
    std::memcpy(out, static_cast<const void*>(&u), sizeof(E));
}

const TensorKindCase tensorKinds[] = {
    {"tensors", &ElementLoops::tensors, 9, &rotatedOne<SquareTensor<double, 3>>},
    {"complex tensors", &ElementLoops::complexTensors, 18, &rotatedOne<SquareTensor<std::complex<double>, 3>>},
    {"symmetric tensors", &ElementLoops::symmTensors, 6, &rotatedOne<SymmTensor<double, 3>>},
    {"complex symmetric tensors", &ElementLoops::complexSymmTensors, 12,
     &rotatedOne<SymmTensor<std::complex<double>, 3>>},
};

// Matrices no transform gives: signed zeros, an infinity, and elements far
// apart in size, so that products overflow and underflow.
const std::pair<const char*, SquareTensor<double, 3>> fixedMatrices[] = {
    {"permutation with negative zeros", {-0.0, 1.0, 0.0, 0.0, -0.0, -1.0, -1.0, 0.0, -0.0}},
    {"infinite element", {1.0, 0.0, 0.0, 0.0, inf, 0.0, 0.0, 0.0, 1.0}},
    {"wide range", {1e200, -3e-200, 0.5, 2.0, 1e-310, -7e150, 1.0, 1.0, -1e300}},
};

::testing::AssertionResult matchesRotateTensor(const TensorKindCase& k, const SquareTensor<double, 3>& r,
                                               const double* source, const double* actual, std::size_t n) {
    std::vector<double> expected(k.width);
    for (std::size_t e = 0; e < n; ++e) {
        k.rotateOne(r, source + e * k.width, expected.data());
        for (std::size_t c = 0; c < k.width; ++c) {
            const double want = expected[c], got = actual[e * k.width + c];
            const bool same = std::isnan(want) ? std::isnan(got)
                                               : std::bit_cast<std::uint64_t>(want) == std::bit_cast<std::uint64_t>(got);
            if (!same)
                return ::testing::AssertionFailure()
                       << "element " << e << " double " << c << ": expected " << want << ", got " << got;
        }
    }
    return ::testing::AssertionSuccess();
}

// The fixture's transforms as rotateTensor's matrices, and the fixed ones.
std::vector<std::pair<std::string, SquareTensor<double, 3>>> tensorRotations(
    const std::vector<std::pair<const char*, Transform<double>>>& transforms) {
    std::vector<std::pair<std::string, SquareTensor<double, 3>>> out;
    for (const auto& [name, t] : transforms) out.emplace_back(name, geomutil::rotationMatrixOf(t));
    for (const auto& [name, r] : fixedMatrices) out.emplace_back(name, r);
    return out;
}

// As runMatches, for a tensor loop.
::testing::AssertionResult runTensorMatches(TensorLoop loop, const TensorKindCase& k,
                                            const SquareTensor<double, 3>& r, const std::vector<double>& source,
                                            std::size_t start, std::size_t shift, bool inPlace) {
    const std::size_t n = source.size() / k.width - start;
    const double* in = source.data() + start * k.width;
    const std::size_t offset = guard * k.width + shift;
    std::vector<double> buffer(offset + (n + guard) * k.width, std::bit_cast<double>(sentinel));
    double* out = buffer.data() + offset;
    if (inPlace) std::copy(in, in + n * k.width, out);
    loop(geomutil::internal::tensorRotation(r), inPlace ? out : in, out, n);
    if (auto matches = matchesRotateTensor(k, r, in, out, n); !matches) return matches;
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        if (i >= offset && i < offset + n * k.width) continue;
        if (std::bit_cast<std::uint64_t>(buffer[i]) != sentinel)
            return ::testing::AssertionFailure() << "double " << i << " outside the output was written";
    }
    return ::testing::AssertionSuccess();
}

TEST_P(ArrayTransformPaths, MatchRotateTensorOnManyElements) {
    constexpr std::size_t n = 1 << 12;
    for (const TensorKindCase& k : tensorKinds) {
        for (const auto& [name, r] : tensorRotations(transforms)) {
            const std::vector<double> source = randomDoubles(n * k.width);
            std::vector<double> target(source.size());
            (path->loops.*k.loop)(geomutil::internal::tensorRotation(r), source.data(), target.data(), n);
            EXPECT_TRUE(matchesRotateTensor(k, r, source.data(), target.data(), n)) << k.name << ", matrix " << name;
        }
    }
}

TEST_P(ArrayTransformPaths, MatchRotateTensorAtEveryShortLengthAndStartInPlaceAndNot) {
    const auto rotations = tensorRotations(transforms);
    for (const auto& [setName, loops] : loopSets()) {
        for (const TensorKindCase& k : tensorKinds) {
            for (const auto& [name, r] : rotations) {
                for (std::size_t n = 0; n <= 48; ++n) {
                    for (std::size_t start = 0; start < 4; ++start) {
                        for (const bool inPlace : {false, true}) {
                            // Shifts of 0 to 7 doubles: a tensor output meets
                            // every alignment to 64 bytes.
                            const std::size_t shift = (start + n) % 8;
                            const std::vector<double> source = randomDoubles((start + n) * k.width);
                            EXPECT_TRUE(runTensorMatches(loops.*k.loop, k, r, source, start, shift, inPlace))
                                << k.name << setName << ", matrix " << name << ", length " << n << ", start "
                                << start << ", output shifted by " << shift << (inPlace ? ", in place" : "");
                        }
                    }
                }
            }
        }
    }
}

TEST_P(ArrayTransformPaths, MatchRotateTensorJustAboveTheStreamingSizeInPlaceAndNot) {
    if (path->streamingLoops.positions == nullptr) GTEST_SKIP() << "the " << path->name << " path never streams";
    const SquareTensor<double, 3> r = geomutil::rotationMatrixOf(transforms.back().second);
    for (const TensorKindCase& k : tensorKinds) {
        const std::size_t n = geomutil::internal::streamingOutputBytes() / (k.width * sizeof(double)) + 5;
        const std::vector<double> source = randomDoubles((1 + n) * k.width);
        for (const std::size_t shift : {0u, 1u, 2u}) {
            for (const bool inPlace : {false, true}) {
                EXPECT_TRUE(runTensorMatches(path->loops.*k.loop, k, r, source, 1, shift, inPlace))
                    << k.name << ", length " << n << ", output shifted by " << shift << (inPlace ? ", in place" : "");
            }
        }
    }
}

// As SplitOnOneToSixteenThreadsGiveTheUnsplitBits, for the tensor loops.
TEST_P(ArrayTransformPaths, SplitTensorsOnUpToSixteenThreadsGiveTheUnsplitBits) {
    using geomutil::internal::kChunkElements;
    const auto r = geomutil::internal::tensorRotation(geomutil::rotationMatrixOf(transforms.back().second));
    for (const TensorKindCase& k : tensorKinds) {
        const geomutil::internal::TensorSplitLoop split{
            path->loops.*k.loop, path->streamingLoops.positions != nullptr ? path->streamingLoops.*k.loop : nullptr,
            k.width};
        const std::size_t streamingLength = geomutil::internal::streamingOutputBytes() / (k.width * sizeof(double));
        for (const std::size_t n : {std::size_t(20 * kChunkElements + 37), streamingLength + 5}) {
            const bool streamed = n > streamingLength;
            // A path that never streams chunks the long array as the short one.
            if (streamed && split.streaming == nullptr) continue;
            const std::vector<double> source = randomDoubles(n * k.width);
            for (const std::size_t shift : {0u, 1u, 2u, 3u}) {
                if (streamed && shift > 1) continue;
                for (const bool inPlace : {false, true}) {
                    if (streamed && inPlace) continue;
                    const std::size_t offset = guard * k.width + shift;
                    std::vector<double> unsplit(offset + (n + guard) * k.width, std::bit_cast<double>(sentinel));
                    if (inPlace) std::copy(source.begin(), source.end(), unsplit.begin() + offset);
                    split.loop(r, inPlace ? unsplit.data() + offset : source.data(), unsplit.data() + offset, n);
                    std::vector<double> buffer(unsplit.size());
                    // The chunking is the vector loops' (tested on every
                    // count above); what differs is the element width.
                    for (const unsigned threads : {1u, 2u, 3u, 5u, 16u}) {
                        std::fill(buffer.begin(), buffer.end(), std::bit_cast<double>(sentinel));
                        if (inPlace) std::copy(source.begin(), source.end(), buffer.begin() + offset);
                        const geomutil::ParallelFor parallelFor = geomutil::threadParallelFor(threads, 1);
                        geomutil::internal::runElementLoop(split, r, inPlace ? buffer.data() + offset : source.data(),
                                                           buffer.data() + offset, n, &parallelFor, 0);
                        EXPECT_TRUE(sameOutput(unsplit, buffer, offset, n * k.width))
                            << k.name << ", length " << n << ", output shifted by " << shift
                            << (inPlace ? ", in place" : "") << ", " << threads << " threads";
                    }
                }
            }
        }
    }
}

// The last output that fits in streamingOutputBytes() stays in the cache
// and one element more is streamed, for real (24-byte) and complex (48-byte)
// elements: a threshold read in doubles or in elements instead of bytes is
// off by a factor of 8 or more on one side.
TEST(ArrayTransformStreaming, StartsWithTheFirstOutputLargerThanTheStreamingSize) {
    const std::uint64_t bytes = geomutil::internal::streamingOutputBytes();
    ASSERT_GT(bytes, 0u);
    for (const KindCase& k : kinds) {
        const std::uint64_t elementBytes = k.width * sizeof(double);
        const std::uint64_t fits = bytes / elementBytes;
        ASSERT_LE(fits * elementBytes, bytes);
        ASSERT_GT((fits + 1) * elementBytes, bytes);
        EXPECT_FALSE(geomutil::internal::streamsOutput(fits, k.width)) << k.name << ", " << fits << " elements";
        EXPECT_TRUE(geomutil::internal::streamsOutput(fits + 1, k.width)) << k.name << ", " << fits + 1 << " elements";
        EXPECT_FALSE(geomutil::internal::streamsOutput(0, k.width)) << k.name;
    }
}

std::string pathName(const ::testing::TestParamInfo<std::size_t>& info) {
    return arrayTransformPaths()[info.param].name;
}

INSTANTIATE_TEST_SUITE_P(EveryCompiledPath, ArrayTransformPaths,
                         ::testing::Range<std::size_t>(0, arrayTransformPaths().size()), pathName);

// GEOMUTIL_SIMD, when the test runs with it set, names the path instead.
TEST(ArrayTransformPathChoice, IsTheMostPreferredPathThatRunsHere) {
    const auto paths = arrayTransformPaths();
    ASSERT_FALSE(paths.empty());
    EXPECT_STREQ(paths.front().name, "scalar");
    const ArrayTransformPath* expected = &paths.front();
    for (const ArrayTransformPath& p : paths)
        if (p.runsHere()) expected = &p;
    const char* request = std::getenv(geomutil::internal::kForcedPathVariable);
    for (const ArrayTransformPath& p : paths)
        if (request != nullptr && std::strcmp(p.name, request) == 0 && p.runsHere()) expected = &p;
    EXPECT_EQ(&geomutil::internal::chosenArrayTransformPath(), expected);
    std::cout << "chosen path: " << expected->name << "\n";
}

// A made-up table whose most preferred path does not run here: a request
// is followed only for a path that runs, anything else falls back to the
// most preferred path that runs, with the reason.
TEST(ArrayTransformPathChoice, FollowsTheRequestOnlyForAPathThatRunsAndSaysWhyOtherwise) {
    const ArrayTransformPath table[] = {{"scalar", +[] { return true; }, {}, {}},
                                        {"narrow", +[] { return true; }, {}, {}},
                                        {"wide", +[] { return false; }, {}, {}}};
    struct Case {
        const char* request;
        const char* chosen;
        const char* message;
    };
    const Case cases[] = {
        {nullptr, "narrow", ""},
        {"", "narrow", ""},
        {"scalar", "scalar", ""},
        {"narrow", "narrow", ""},
        {"wide", "narrow", "GeomUtil: GEOMUTIL_SIMD=wide: this processor lacks the wide path; using narrow\n"},
        {"Scalar", "narrow",
         "GeomUtil: GEOMUTIL_SIMD=Scalar names no path of this build (scalar, narrow, wide); using narrow\n"},
        {"scalar ", "narrow",
         "GeomUtil: GEOMUTIL_SIMD=scalar  names no path of this build (scalar, narrow, wide); using narrow\n"},
    };
    for (const Case& c : cases) {
        std::string message = "stale";
        const ArrayTransformPath& chosen = geomutil::internal::choosePath(table, c.request, message);
        const char* shown = c.request == nullptr ? "(unset)" : c.request;
        EXPECT_STREQ(chosen.name, c.chosen) << "request " << shown;
        EXPECT_EQ(message, c.message) << "request " << shown;
    }
}

// The processor's features read another way than the library reads them:
// the flags Linux lists in /proc/cpuinfo (which leave out what the operating
// system does not save, as the wide registers' state), or else the
// compiler's own runtime check (on aarch64, where GCC 12 has none, the
// auxiliary vector the library reads too: QEMU's user mode shows the host's
// /proc/cpuinfo). A path compiled in but missing from this table fails: a
// new path needs its features listed here.
struct PathFeatures {
    const char* path;
    std::vector<std::string> cpuinfoFlags;  // every flag the path's flags let the compiler use
    bool (*compilerSays)();                 // the same as far as __builtin_cpu_supports can tell
};

#if defined(__x86_64__) || defined(__i386__)
bool compilerSaysSse4() {
    return __builtin_cpu_supports("sse4.1") && __builtin_cpu_supports("sse4.2") && __builtin_cpu_supports("popcnt") &&
           __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("aes");
}
bool compilerSaysAvx2() {
    return compilerSaysSse4() && __builtin_cpu_supports("avx") && __builtin_cpu_supports("avx2") &&
           __builtin_cpu_supports("fma") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
}
bool compilerSaysAvx512() {
    return compilerSaysAvx2() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
           __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw");
}
#else
bool compilerSaysSse4() { return false; }
bool compilerSaysAvx2() { return false; }
bool compilerSaysAvx512() { return false; }
#endif
#if defined(__aarch64__) && defined(__linux__)
bool compilerSaysNeon() { return (getauxval(AT_HWCAP) & HWCAP_ASIMD) && (getauxval(AT_HWCAP) & HWCAP_AES); }
bool compilerSaysSve() { return compilerSaysNeon() && (getauxval(AT_HWCAP) & HWCAP_SVE); }
// The line of /proc/cpuinfo that lists the features.
constexpr const char* kFeaturesLine = "Features";
#else
bool compilerSaysNeon() { return false; }
bool compilerSaysSve() { return false; }
constexpr const char* kFeaturesLine = "flags";
#endif

const PathFeatures pathFeatures[] = {
    {"scalar", {}, [] { return true; }},
    {"sse4", {"sse4_1", "sse4_2", "popcnt", "pclmulqdq", "aes"}, &compilerSaysSse4},
    // -march=haswell: abm is how Linux lists LZCNT.
    {"avx2",
     {"sse4_1", "sse4_2", "popcnt", "pclmulqdq", "aes", "avx", "avx2", "fma", "f16c", "bmi1", "bmi2", "abm", "movbe"},
     &compilerSaysAvx2},
    {"avx512",
     {"sse4_1", "sse4_2", "popcnt", "pclmulqdq", "aes", "avx", "avx2", "fma", "f16c", "bmi1", "bmi2", "abm", "movbe",
      "avx512f", "avx512vl", "avx512dq", "avx512bw"},
     &compilerSaysAvx512},
    {"neon", {"asimd", "aes"}, &compilerSaysNeon},
    {"sve", {"asimd", "aes", "sve"}, &compilerSaysSve},
};

// The flags of the first processor in /proc/cpuinfo; empty where there is none.
std::vector<std::string> cpuinfoFlags() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    for (std::string line; std::getline(cpuinfo, line);) {
        if (line.rfind(kFeaturesLine, 0) != 0) continue;
        std::istringstream fields(line.substr(line.find(':') + 1));
        std::vector<std::string> flags;
        for (std::string flag; fields >> flag;) flags.push_back(flag);
        return flags;
    }
    return {};
}

TEST(ArrayTransformPathChoice, IsTheMostPreferredPathTheProcessorsFeaturesAllow) {
    if (std::getenv(geomutil::internal::kForcedPathVariable) != nullptr)
        GTEST_SKIP() << "GEOMUTIL_SIMD chooses the path of this run";
    const std::vector<std::string> flags = cpuinfoFlags();
    const char* expected = nullptr;
    for (const ArrayTransformPath& p : arrayTransformPaths()) {
        const auto features = std::find_if(std::begin(pathFeatures), std::end(pathFeatures),
                                           [&](const PathFeatures& f) { return std::strcmp(f.path, p.name) == 0; });
        ASSERT_NE(features, std::end(pathFeatures)) << "no features listed for the compiled path " << p.name;
        const bool allowed =
            flags.empty() ? features->compilerSays()
                          : std::all_of(features->cpuinfoFlags.begin(), features->cpuinfoFlags.end(),
                                        [&](const std::string& f) {
                                            return std::find(flags.begin(), flags.end(), f) != flags.end();
                                        });
        if (allowed) expected = p.name;
    }
    ASSERT_NE(expected, nullptr);
    EXPECT_STREQ(geomutil::internal::chosenArrayTransformPath().name, expected)
        << (flags.empty() ? "features from the run-time check" : "features from /proc/cpuinfo");
}

// The size the kernel derives from the same processor (Linux publishes it
// under /sys), against the library's own reading of cpuid.
TEST(ArrayTransformPathChoice, StreamsAboveHalfTheLastLevelCacheTheKernelDescribes) {
    const auto paths = arrayTransformPaths();
    if (std::none_of(paths.begin(), paths.end(), [](const ArrayTransformPath& p) { return p.streamingLoops.positions; }))
        GTEST_SKIP() << "no path of this build streams";
    std::uint64_t kernelBytes = 0;
    unsigned kernelLevel = 0;
    for (int index = 0; index < 16; ++index) {
        const std::string dir = "/sys/devices/system/cpu/cpu0/cache/index" + std::to_string(index) + "/";
        std::ifstream levelFile(dir + "level"), typeFile(dir + "type"), sizeFile(dir + "size");
        unsigned level = 0;
        std::string type;
        std::uint64_t kib = 0;
        char unit = 0;
        if (!(levelFile >> level) || !(typeFile >> type) || !(sizeFile >> kib >> unit) || unit != 'K') break;
        if (type == "Instruction") continue;
        if (level > kernelLevel) {
            kernelLevel = level;
            kernelBytes = kib << 10;
        } else if (level == kernelLevel) {
            kernelBytes = std::max(kernelBytes, kib << 10);
        }
    }
    if (kernelBytes == 0) GTEST_SKIP() << "the operating system describes no caches under /sys";
    EXPECT_EQ(geomutil::internal::lastLevelCacheBytes(), kernelBytes);
    EXPECT_EQ(geomutil::internal::streamingOutputBytes(), kernelBytes / 2);
}

}  // namespace
}  // namespace recipes_test
