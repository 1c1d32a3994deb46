// The chunks of a split element loop and their check once the host's
// parallel-for returns.
#include "ArrayTransformSplit.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <stdexcept>
#include <string>

namespace geomutil::internal {
namespace {

constexpr std::uintptr_t kLineBytes = 64;

// Chunk 0 is [0, head + kChunkElements), chunk i > 0 starts at
// head + i * kChunkElements, and the last ends at n. `Body` maps the
// elements [first, first + count) with the loop the split chose.
template <class Body>
struct Chunks {
    const Body& body;
    std::uint64_t n, head, count;
    mutable std::atomic<std::uint64_t> run{0};
    mutable std::atomic<bool> outside{false};

    std::uint64_t start(std::uint64_t chunk) const {
        return chunk == 0 ? 0 : std::min(n, head + chunk * kChunkElements);
    }
};

template <class Body>
void runChunks(const void* context, std::size_t begin, std::size_t end) noexcept {
    const Chunks<Body>& k = *static_cast<const Chunks<Body>*>(context);
    if (begin > end || end > k.count) {
        k.outside.store(true, std::memory_order_relaxed);
        return;
    }
    if (begin == end) return;
    const std::uint64_t first = k.start(begin), last = end == k.count ? k.n : k.start(end);
    k.body(first, last - first);
    k.run.fetch_add(end - begin, std::memory_order_relaxed);
}

// The first element whose output starts a cache line, or 0 if none of the
// first 64 does (a complex output 8 bytes off a 16-byte boundary).
std::uint64_t alignedHead(const double* target, std::uint64_t width) {
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(target);
    for (std::uint64_t i = 0; i < 64; ++i)
        if ((address + i * width * sizeof(double)) % kLineBytes == 0) return i;
    return 0;
}

// Runs `body` over [0, n) in chunks through the host's parallel-for and
// checks that every chunk ran once.
template <class Body>
void splitLoop(const Body& body, const double* target, std::uint64_t width, std::uint64_t n,
               const ParallelFor& parallelFor) {
    std::uint64_t head = alignedHead(target, width);
    if (head >= n) head = 0;
    const std::uint64_t count = (n - head + kChunkElements - 1) / kChunkElements;
    const Chunks<Body> chunks{body, n, head, count};
    parallelFor(ParallelLoop(static_cast<std::size_t>(count), &runChunks<Body>, &chunks));
    if (chunks.outside.load(std::memory_order_relaxed))
        throw std::logic_error("setParallelFor: the parallel-for asked for chunks past the loop's " +
                               std::to_string(count));
    if (const std::uint64_t run = chunks.run.load(std::memory_order_relaxed); run != count)
        throw std::logic_error("setParallelFor: the parallel-for returned having run " + std::to_string(run) +
                               " of the loop's " + std::to_string(count) + " chunks");
}

// The input of `width` doubles an element at element i, or the null pointer
// a loop that does not read it was given.
const double* at(const double* p, std::uint64_t width, std::uint64_t i) { return p == nullptr ? p : p + width * i; }

// A loop of one source (a rotation or a tensor map) over [0, n).
template <class Split, class Input>
void runSplit(const Split& loop, const Input& c, const double* source, double* target, std::uint64_t n,
              const ParallelFor* parallelFor, std::uint64_t minimumElements) {
    if (parallelFor == nullptr || !*parallelFor || n < minimumElements || n == 0) {
        loop.loop(c, source, target, n);
        return;
    }
    // Unsplit, `loop.loop` streams above this size; split, its chunks are
    // each smaller, so the streaming form is called for them explicitly.
    // Below it, every chunk is below it too and `loop.loop` stores cached.
    const bool streams = loop.streaming != nullptr && streamsOutput(n, loop.width);
    const auto chosen = streams ? loop.streaming : loop.loop;
    const std::uint64_t width = loop.width;
    const auto body = [&](std::uint64_t first, std::uint64_t count) {
        chosen(c, source + width * first, target + width * first, count);
    };
    splitLoop(body, target, width, n, *parallelFor);
}

}  // namespace

void runElementLoop(const SplitLoop& loop, const RotationConstants& c, const double* source, double* target,
                    std::uint64_t n, const ParallelFor* parallelFor, std::uint64_t minimumElements) {
    runSplit(loop, c, source, target, n, parallelFor, minimumElements);
}

void runElementLoop(const TensorSplitLoop& loop, const TensorRotation& r, const double* source, double* target,
                    std::uint64_t n, const ParallelFor* parallelFor, std::uint64_t minimumElements) {
    runSplit(loop, r, source, target, n, parallelFor, minimumElements);
}

void runKinematicLoop(const SplitKinematicLoop& loop, const KinematicConstants& k, const double* positions,
                      const double* vectors, const double* scalars, double* target, std::uint64_t n,
                      const ParallelFor* parallelFor, std::uint64_t minimumElements) {
    if (parallelFor == nullptr || !*parallelFor || n < minimumElements || n == 0) {
        loop.loop(k, positions, vectors, scalars, target, n);
        return;
    }
    const bool streams = loop.streaming != nullptr && streamsOutput(n, loop.width);
    const KinematicLoop chosen = streams ? loop.streaming : loop.loop;
    const auto body = [&](std::uint64_t first, std::uint64_t count) {
        chosen(k, at(positions, 3, first), at(vectors, loop.vectorWidth, first), at(scalars, 1, first),
               target + loop.width * first, count);
    };
    splitLoop(body, target, loop.width, n, *parallelFor);
}

void runChunkedLoop(ChunkBody body, const void* context, const double* target, std::uint64_t width,
                    std::uint64_t n, const ParallelFor* parallelFor) {
    if (parallelFor == nullptr || !*parallelFor || n == 0) {
        body(context, 0, n);
        return;
    }
    const auto chunk = [&](std::uint64_t first, std::uint64_t count) { body(context, first, count); };
    splitLoop(chunk, target, width, n, *parallelFor);
}

}  // namespace geomutil::internal
