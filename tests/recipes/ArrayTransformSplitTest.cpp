// How an element loop is cut into chunks for the host's parallel-for, seen
// through loops that only record their calls: the chunks cover the array
// once, start on cache lines of the output and span whole groups, stream
// exactly when the whole array would, and a parallel-for that throws, skips
// a chunk or asks for one past the end is reported to the caller.
#include "ArrayTransformSplit.h"

#include <GeomUtil/ParallelForThreads.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace recipes_test {
namespace {

using geomutil::ParallelFor;
using geomutil::ParallelLoop;
using geomutil::internal::kChunkElements;
using geomutil::internal::RotationConstants;
using geomutil::internal::runElementLoop;
using geomutil::internal::SplitLoop;

// Holds what one call was given, as addresses to compare and not to read through: they point into
// a test's own vectors and dangle once that test returns, until the next SetUp clears them.
struct Call {
    bool streaming;
    const double* source;
    double* target;
    std::uint64_t n;
};

// Guards calls, because the recording loops run on the threads of the parallel-for. The tests read
// calls without the lock, only after the loop under test has returned or thrown.
std::mutex callsMutex;
std::vector<Call> calls;

void record(bool streaming, const double* source, double* target, std::uint64_t n) {
    const std::lock_guard lock(callsMutex);
    calls.push_back({streaming, source, target, n});
}
// Matches the signature a SplitLoop expects but maps no elements, so the tests judge how the work
// was cut and not what it computed.
void cachedLoop(const RotationConstants&, const double* source, double* target, std::uint64_t n) {
    record(false, source, target, n);
}
void streamingLoop(const RotationConstants&, const double* source, double* target, std::uint64_t n) {
    record(true, source, target, n);
}

struct SplitCase {
    const char* name;
    std::uint64_t width;
    bool pathStreams;     // whether the path has a streaming form
    bool aboveStreaming;  // whether the whole array is above the streaming size
    std::uint64_t extra;  // elements past a whole number of chunks (or past the streaming length)
};

constexpr SplitCase splitCases[] = {
    {"real, cached", 3, true, false, 0},
    {"real, cached, partial chunk", 3, true, false, 37},
    {"real, streamed", 3, true, true, 5},
    {"complex, cached, partial chunk", 6, true, false, 513},
    {"complex, streamed", 6, true, true, 1},
    {"real, path that never streams", 3, false, true, 5},
};

class ArrayTransformSplit : public ::testing::Test {
protected:
    void SetUp() override { calls.clear(); }
};

TEST_F(ArrayTransformSplit, ChunksCoverTheArrayOnceOnCacheLinesAndStreamAsTheWholeArrayWould) {
    const RotationConstants constants{};
    for (const SplitCase& c : splitCases) {
        // The division rounds down, so an extra of at least 1 is what takes the output past the
        // streaming size: 48-byte complex elements need one more than the quotient. The cached
        // cases rely on seven chunks and their extra staying under that size.
        const std::uint64_t n =
            c.aboveStreaming
                ? geomutil::internal::streamingOutputBytes() / (c.width * sizeof(double)) + c.extra
                : 7 * kChunkElements + c.extra;
        // The 8 spare doubles leave room for the output to start up to 7 doubles into its vector.
        std::vector<double> source(n * c.width + 8), target(n * c.width + 8);
        // Eight shifts of 8 bytes put the output's start at every double position within a 64-byte
        // cache line.
        for (std::size_t shift = 0; shift < 8; ++shift) {
            SCOPED_TRACE(::testing::Message() << c.name << ", output shifted by " << shift << " doubles");
            calls.clear();
            const SplitLoop loop{&cachedLoop, c.pathStreams ? &streamingLoop : nullptr, c.width};
            const ParallelFor parallelFor = geomutil::threadParallelFor(5, 1);
            // A minimum of 0 keeps the element count from ruling out the parallel-for.
            runElementLoop(loop, constants, source.data(), target.data() + shift, n, &parallelFor, 0);

            // Threads record in no fixed order; sorting by output address restores array order,
            // which the checks on neighbouring calls need.
            std::sort(calls.begin(), calls.end(), [](const Call& a, const Call& b) { return a.target < b.target; });
            ASSERT_FALSE(calls.empty());
            double* const out = target.data() + shift;
            // Steps of 24 bytes reach a cache line from any double: from 8 bytes in, 5 elements
            // end at 128. Steps of 48 bytes keep the remainder by 16, so from 8 bytes in they
            // visit 56, 40, 24 and 8 but never 0, and no alignment can be asked for.
            const bool alignable =
                c.width == 3 || reinterpret_cast<std::uintptr_t>(out) % 16 == 0;  // 8-aligned doubles
            // Counts the elements covered so far. Each call must start exactly there, which rules
            // out gaps and overlaps, and the final comparison with n rules out a missing tail.
            std::uint64_t next = 0;
            for (std::size_t i = 0; i < calls.size(); ++i) {
                const Call& call = calls[i];
                EXPECT_EQ(call.streaming, c.pathStreams && c.aboveStreaming) << "call " << i;
                EXPECT_EQ(call.target, out + next * c.width) << "call " << i << " leaves a gap or overlaps";
                EXPECT_EQ(call.source, source.data() + next * c.width) << "call " << i;
                // The first call is exempt because it has to start wherever the output does.
                if (i != 0 && alignable) {
                    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(call.target) % 64, 0u) << "call " << i;
                }
                // The first call may include the elements before the first cache line and the last
                // one the remainder, so only the calls between them must be whole chunks.
                if (i != 0 && i + 1 != calls.size()) {
                    EXPECT_EQ(call.n % kChunkElements, 0u) << "call " << i;  // a call runs a range of chunks
                }
                next += call.n;
            }
            EXPECT_EQ(next, n);
        }
    }
}

TEST_F(ArrayTransformSplit, RunsOnTheCallingThreadWithoutAParallelForOrBelowTheMinimum) {
    std::vector<double> source(3 * 4096), target(3 * 4096);
    const SplitLoop loop{&cachedLoop, &streamingLoop, 3};
    // FAIL records the failure and returns from the lambda without running a chunk, so the count
    // of calls then fails as well. The other object is left empty to check that a non-null pointer
    // to an empty parallel-for counts as having none.
    const ParallelFor empty, never = [](const ParallelLoop&) { FAIL() << "the parallel-for was called"; };
    struct Case {
        const char* name;
        const ParallelFor* parallelFor;
        std::uint64_t n, minimum;
    };
    // The first two cases use a minimum of 0, so only the lack of a usable parallel-for can keep
    // them on the calling thread. The last relies on 4096 elements being below the library's
    // minimum.
    for (const Case& c : {Case{"no parallel-for", nullptr, 4096, 0}, Case{"an empty one", &empty, 4096, 0},
                          Case{"below the minimum", &never, 4095, 4096},
                          Case{"the library's minimum", &never, 4096, geomutil::parallelMinimumElements}}) {
        calls.clear();
        runElementLoop(loop, {}, source.data(), target.data(), c.n, c.parallelFor, c.minimum);
        ASSERT_EQ(calls.size(), 1u) << c.name;
        // The output is at most 4096 * 24 = 98304 bytes, which has to stay below the streaming
        // size for this to hold.
        EXPECT_FALSE(calls[0].streaming) << c.name;
        EXPECT_EQ(calls[0].n, c.n) << c.name;
    }
}

// A parallel-for that returns early, runs past the end or throws leaves an
// incomplete output, which the caller must learn of.
TEST_F(ArrayTransformSplit, AParallelForThatSkipsOrOverrunsChunksOrThrowsIsReported) {
    const std::uint64_t n = 4 * kChunkElements;  // 4 or 5 chunks, as the output is aligned
    std::vector<double> source(3 * n), target(3 * n + 8);
    // Moves up to the next cache line: an address 16 bytes into a line gives 8 - 2 = 6 doubles,
    // and 16 + 48 = 64. An aligned address moves by all 8 spare doubles. Alignment is what makes
    // the count exactly 4 in the messages below.
    double* const out = target.data() + 8 - (reinterpret_cast<std::uintptr_t>(target.data()) % 64) / 8;  // aligned
    const SplitLoop loop{&cachedLoop, &streamingLoop, 3};
    // Returns normally after 3 of 4 chunks, so only a count of the chunks run can reveal the
    // missing one.
    const ParallelFor skipsLast = [](const ParallelLoop& l) { l(0, l.size() - 1); };
    const ParallelFor runsPast = [](const ParallelLoop& l) { l(0, l.size() + 1); };
    // Only the range starting at chunk 0 throws; the others do their work, so the failure has to
    // come out of a partly finished loop.
    const ParallelFor throws = [](const ParallelLoop& l) {
        geomutil::splitOnThreads(4, l.size(), [&](std::size_t begin, std::size_t end) {
            if (begin == 0) throw std::runtime_error("the host's chunk failed");
            l(begin, end);
        });
    };
    // The inner handler checks the text and rethrows, so that the macro still sees the exception
    // and checks its type.
    EXPECT_THROW(
        {
            try {
                runElementLoop(loop, {}, source.data(), out, n, &skipsLast, 0);
            } catch (const std::logic_error& e) {
                EXPECT_STREQ(e.what(), "setParallelFor: the parallel-for returned having run 3 of the loop's 4 chunks");
                throw;
            }
        },
        std::logic_error);
    // Drops the calls recorded by the short run above, so that the emptiness check below speaks
    // only for the overrun, which must be refused before any chunk runs.
    calls.clear();
    EXPECT_THROW(
        {
            try {
                runElementLoop(loop, {}, source.data(), out, n, &runsPast, 0);
            } catch (const std::logic_error& e) {
                EXPECT_STREQ(e.what(), "setParallelFor: the parallel-for asked for chunks past the loop's 4");
                throw;
            }
        },
        std::logic_error);
    EXPECT_TRUE(calls.empty()) << "a range past the end was run";
    // The host's own exception type must come through; a complaint about missing chunks would be a
    // logic_error and fail here.
    EXPECT_THROW(runElementLoop(loop, {}, source.data(), out, n, &throws, 0), std::runtime_error);
}

// Every range throws: the caller gets one exception, and every range ran.
TEST(SplitOnThreads, EveryRangeRunsOnceAndOneOfTheirExceptionsReachesTheCaller) {
    for (const unsigned threads : {1u, 2u, 7u, 16u}) {
        for (const std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(5), std::size_t(100)}) {
            std::vector<std::atomic<int>> runs(size);
            std::atomic<int> thrown{0};
            const auto body = [&](std::size_t begin, std::size_t end) {
                for (std::size_t i = begin; i < end; ++i) ++runs[i];
                // Counted once per range, so the total is the number of ranges: 7 threads and 5
                // chunks give 5, and no chunks give none.
                ++thrown;
                throw std::runtime_error("range");
            };
            int caught = 0;
            try {
                geomutil::splitOnThreads(threads, size, body);
            } catch (const std::runtime_error&) {
                ++caught;
            }
            // With no chunks the body is never called, so there is nothing to throw.
            EXPECT_EQ(caught, size == 0 ? 0 : 1) << threads << " threads, " << size << " chunks";
            EXPECT_EQ(thrown.load(), static_cast<int>(std::min<std::size_t>(threads, size)));
            for (std::size_t i = 0; i < size; ++i) EXPECT_EQ(runs[i].load(), 1) << "call " << i;
        }
    }
}

}  // namespace
}  // namespace recipes_test
