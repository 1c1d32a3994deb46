/// @file
/// A parallel-for on the host's OpenMP threads:
/// geomutil::setParallelFor(geomutil::openmpParallelFor()).
///
/// Header-only: it compiles into the host's build, with the host's OpenMP
/// flags (-fopenmp; CMake's OpenMP::OpenMP_CXX), so the threads are those of
/// the host's own OpenMP runtime and no second runtime is loaded. A loop
/// read inside a parallel region of the host runs on the thread that reads
/// it, unless the host enables nested parallelism.
#pragma once

#if !defined(_OPENMP)
#  error "<GeomUtil/ParallelForOpenMP.h> needs OpenMP: compile with -fopenmp (CMake: OpenMP::OpenMP_CXX)"
#endif

#include <GeomUtil/ParallelFor.h>

#include <omp.h>

#include <cstddef>
#include <exception>

namespace geomutil {

/// Calls body(begin, end) for one contiguous range a thread of an OpenMP
/// parallel region of `threads` threads (0: the runtime's default), the
/// ranges together covering [0, size), and returns when all have returned.
/// If calls throw, the others still finish and the first exception caught
/// is rethrown here, once (an exception may not leave a parallel region).
template <class Body>
void splitWithOpenMP(std::size_t size, const Body& body, int threads = 0) {
    std::exception_ptr first;
    const int team = threads > 0 ? threads : omp_get_max_threads();
#pragma omp parallel num_threads(team) if (size > 1)
    {
        const std::size_t count = static_cast<std::size_t>(omp_get_num_threads()),
                          t = static_cast<std::size_t>(omp_get_thread_num());
        const std::size_t begin = size / count * t + (t < size % count ? t : size % count),
                          end = size / count * (t + 1) + (t + 1 < size % count ? t + 1 : size % count);
        if (begin != end) {
            try {
                body(begin, end);
            } catch (...) {
#pragma omp critical(geomutil_parallel_for_error)
                if (!first) first = std::current_exception();
            }
        }
    }
    if (first) std::rethrow_exception(first);
}

/// A parallel-for on an OpenMP team of `threads` threads (0: the runtime's
/// default, OMP_NUM_THREADS or one a core).
inline ParallelFor openmpParallelFor(int threads = 0) {
    return [threads](const ParallelLoop& loop) { splitWithOpenMP(loop.size(), loop, threads); };
}

}  // namespace geomutil
