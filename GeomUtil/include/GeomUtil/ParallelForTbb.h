/// @file
/// A parallel-for on the host's oneTBB threads:
/// geomutil::setParallelFor(geomutil::tbbParallelFor()).
///
/// Header-only: it compiles into the host's build and links the host's TBB
/// (CMake: TBB::tbb), so the loops run on the host's arena and scheduler, and
/// no second pool is started. TBB balances the chunks by stealing; the
/// threads' count is the arena's (tbb::task_arena, tbb::global_control).
#pragma once

#include <GeomUtil/ParallelFor.h>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <cstddef>

namespace geomutil {

/// Calls body(begin, end) for ranges that together cover [0, size), by
/// tbb::parallel_for in `arena` (null: the calling thread's arena), and
/// returns when all have returned. If a call throws, TBB cancels the ranges
/// not yet started, waits for those running and rethrows the first
/// exception here, once.
template <class Body>
void splitWithTbb(std::size_t size, const Body& body, tbb::task_arena* arena = nullptr) {
    const auto run = [&] {
        tbb::parallel_for(tbb::blocked_range<std::size_t>(0, size),
                          [&](const tbb::blocked_range<std::size_t>& r) { body(r.begin(), r.end()); });
    };
    if (arena != nullptr)
        arena->execute(run);
    else
        run();
}

/// A parallel-for on TBB's threads, in `arena` if one is given (it must
/// outlive the parallel-for).
inline ParallelFor tbbParallelFor(tbb::task_arena* arena = nullptr) {
    return [arena](const ParallelLoop& loop) { splitWithTbb(loop.size(), loop, arena); };
}

}  // namespace geomutil
