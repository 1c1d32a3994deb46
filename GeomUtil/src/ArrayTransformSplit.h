// One element loop split into chunks for the host's parallel-for
// (<GeomUtil/ParallelFor.h>).
//
// The chunks are cut so that splitting changes nothing but the threads:
// every chunk after the first starts where the output meets a cache line
// (when some element of the array's first 64 does) and spans a whole number
// of every path's groups, so the vector paths meet no partial group at a
// boundary, their streamed stores stay aligned, and no two chunks write one
// line. Whether the output is streamed is decided once, on the whole
// array's size: a chunk alone would be small enough for the cached stores.
// Each element is mapped on its own, so any chunking gives the same bits.
#pragma once

#include "ArrayTransformPaths.h"
#include "KinematicLoops.h"

#include <GeomUtil/ParallelFor.h>

#include <cstdint>

namespace geomutil::internal {

/// The elements of one chunk: a multiple of 8 (3, 6, 9, 12 or 18 doubles
/// an element then span whole 64-byte lines) and of the widest step of any
/// path (four groups of eight lanes).
inline constexpr std::uint64_t kChunkElements = 1024;

/// One kind of element loop of a path.
struct SplitLoop {
    ElementLoop loop;       ///< the path's loop as the library calls it
    ElementLoop streaming;  ///< the same loop streaming at every length; null if the path never streams
    std::uint64_t width;    ///< doubles an element: 3 real, 6 complex
};

/// One kind of tensor loop of a path.
struct TensorSplitLoop {
    TensorLoop loop;       ///< the path's loop as the library calls it
    TensorLoop streaming;  ///< the same loop streaming at every length; null if the path never streams
    std::uint64_t width;   ///< doubles an element: 6, 9, 12 or 18
};

/// target[i] = map(source[i]) for i in [0, n), as `loop.loop` computes it:
/// on the calling thread if `parallelFor` is null or empty or n is below
/// `minimumElements`, else in chunks through `parallelFor`. The recipes pass
/// 0: installedParallelFor(n) has already held a short loop back. Throws what the
/// parallel-for throws, and std::logic_error if it returns without having
/// run every chunk once or runs a range outside the loop; the output is then
/// incomplete.
void runElementLoop(const SplitLoop& loop, const RotationConstants& c, const double* source, double* target,
                    std::uint64_t n, const ParallelFor* parallelFor, std::uint64_t minimumElements);

/// The same for a tensor loop: target[i] = R source[i] R^T.
void runElementLoop(const TensorSplitLoop& loop, const TensorRotation& r, const double* source, double* target,
                    std::uint64_t n, const ParallelFor* parallelFor, std::uint64_t minimumElements);

/// One kind of kinematic loop of a path (KinematicLoops.h).
struct SplitKinematicLoop {
    KinematicLoop loop;          ///< the path's loop as the library calls it
    KinematicLoop streaming;     ///< the same loop streaming at every length; null if the path never streams
    std::uint64_t vectorWidth;   ///< doubles a vector element: 0 (none read), 3 real, 6 complex
    std::uint64_t width;         ///< doubles a target element: 1, 3 or 6
};

/// The kinematic loop over [0, n), split as runElementLoop splits: each
/// chunk gets the inputs (positions three doubles an element, scalars one)
/// and target from its first element on; a null input stays null.
void runKinematicLoop(const SplitKinematicLoop& loop, const KinematicConstants& k, const double* positions,
                      const double* vectors, const double* scalars, double* target, std::uint64_t n,
                      const ParallelFor* parallelFor, std::uint64_t minimumElements);

/// Maps the elements [first, first + count) of a loop that runChunkedLoop
/// splits; `context` is what runChunkedLoop was given.
using ChunkBody = void (*)(const void* context, std::uint64_t first, std::uint64_t count);

/// A loop compiled once for every processor (no vector path, no streamed
/// stores) over [0, n): body(context, 0, n) on the calling thread if
/// `parallelFor` is null or empty, else body over the chunks runElementLoop
/// cuts, through `parallelFor`. `width` is the doubles of one target
/// element, from which the chunks are cut to meet cache lines. Throws as
/// runElementLoop does.
void runChunkedLoop(ChunkBody body, const void* context, const double* target, std::uint64_t width,
                    std::uint64_t n, const ParallelFor* parallelFor);

}  // namespace geomutil::internal
