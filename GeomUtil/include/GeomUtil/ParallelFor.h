/// @file
/// Threads inside one recompute: the host's parallel-for, handed to the
/// library.
///
/// The library has no thread, queue or pool of its own. A host that runs
/// several threads per process may hand it a parallel-for, and the element
/// loops of the frame recipes then run on the host's own threads: a TBB or
/// OpenMP host adds no second pool. Evaluation itself stays on the one thread
/// that reads the array (the evaluator still refuses a second evaluating
/// thread); only the loop that maps a large source array into its variant is
/// split, and its chunks never call back into the evaluator or the database.
///
/// Without a parallel-for (the default) every loop runs on the calling
/// thread, as an MPI host with one rank per core wants it. With one, arrays
/// of fewer than parallelMinimumElements elements still run on the calling
/// thread, where waking other threads costs more than it saves; a host whose
/// threads are still awake when the loop comes (a pool that keeps them
/// spinning between loops) names a smaller minimum when it installs it. The results
/// are the same bits for every thread count and every chunking: each element
/// is mapped on its own, by the same operations in the same order (only
/// where two NaNs meet may the payload the result carries differ, as
/// between the loops' instruction sets).
///
/// Ready-made parallel-fors, header-only, compiled in the host's own build:
/// <GeomUtil/ParallelForThreads.h> (std::thread), <GeomUtil/ParallelForOpenMP.h>
/// and <GeomUtil/ParallelForTbb.h> (oneTBB).
#pragma once

#include <GeomUtil/Export.h>

#include <cstddef>
#include <functional>

namespace geomutil {

/// Arrays shorter than this many elements are mapped on the calling thread
/// even with a parallel-for installed, unless it was installed with a
/// minimum of its own. Measured with the AVX2 loops on a 15-core x86-64
/// machine, split over a oneTBB arena of 8 threads (bench/bench_Threads.cpp):
/// the split broke even here and gained from twice this size on; below it,
/// waking the threads costs what they save.
inline constexpr std::size_t parallelMinimumElements = std::size_t(1) << 16;

/// One element loop, split into chunks of consecutive elements, as the
/// library hands it to the host's parallel-for. The chunks are numbered
/// 0 to size() - 1; every chunk must be run exactly once, in any order, on
/// any threads, and the parallel-for returns only when every call it made
/// has returned. Each chunk is a whole number of the loops' vector groups,
/// starts on a cache line of the output where the array allows it, and
/// writes no line another chunk writes.
class ParallelLoop {
public:
    /// The library's own: `run(context, begin, end)` maps the elements of
    /// the chunks [begin, end).
    using Run = void (*)(const void* context, std::size_t begin, std::size_t end) noexcept;

    /// A loop of `chunks` chunks, each range of which `run` maps with
    /// `context`. The library makes these; a host only passes them on (or
    /// makes one to test its parallel-for).
    ParallelLoop(std::size_t chunks, Run run, const void* context) noexcept
        : _chunks(chunks), _run(run), _context(context) {}

    /// The number of chunks.
    std::size_t size() const noexcept { return _chunks; }

    /// Maps the elements of the chunks [begin, end), on the calling thread.
    /// Safe to call from several threads at once for disjoint ranges. A
    /// range outside [0, size()) is not run, and the read that handed the
    /// loop out reports it once the parallel-for returns.
    void operator()(std::size_t begin, std::size_t end) const noexcept { _run(_context, begin, end); }

private:
    std::size_t _chunks;
    Run _run;
    const void* _context;
};

/// A host's parallel-for: runs every chunk of the loop (see ParallelLoop)
/// and returns when all have run. An exception it throws (from one of its
/// threads, say) leaves the read that called it as a failed read: the
/// variant stays out of date, every reference taken is given back, and the
/// exception reaches the host's getComputedArray once.
using ParallelFor = std::function<void(const ParallelLoop& loop)>;

/// Installs `parallelFor` for every later recompute of this process, in
/// place of the one installed before; an empty function removes it, so that
/// every loop runs on the calling thread again. The library keeps a copy,
/// which it destroys when it is replaced or removed, or when the library is
/// unloaded or the process ends: the code that copy runs (an adapter's,
/// compiled into the host) must stay loaded until then, so a module that
/// installs a parallel-for and is unloaded before GeomUtil removes it first.
/// Safe to call from any thread; a recompute already running keeps the one
/// it started with. Throws std::bad_alloc if the copy cannot be made, and
/// then leaves the one installed before in place.
GEOMUTIL_API void setParallelFor(ParallelFor parallelFor);

/// Installs `parallelFor` as setParallelFor(parallelFor) does, for arrays
/// of at least `minimumElements` elements: shorter ones are mapped on the
/// calling thread (0 splits every loop). The one-argument form installs
/// with parallelMinimumElements, which suits threads that have to be woken
/// for each loop. Threads still awake when the loop comes pay from fewer
/// elements: ThreadPool's, between loops that follow within its waiting
/// time, from about 16384 (docs/guide.md, threads in a recompute). The
/// minimum is replaced and removed together with the parallel-for.
GEOMUTIL_API void setParallelFor(ParallelFor parallelFor, std::size_t minimumElements);

/// The length from which arrays go to the installed parallel-for: the
/// minimum it was installed with, or parallelMinimumElements when none is
/// installed.
GEOMUTIL_API std::size_t parallelForMinimumElements() noexcept;

/// Whether a parallel-for is installed.
GEOMUTIL_API bool hasParallelFor() noexcept;

}  // namespace geomutil
