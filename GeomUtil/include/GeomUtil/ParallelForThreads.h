/// @file
/// A parallel-for on plain std::threads, for a host without a pool of its
/// own: geomutil::setParallelFor(geomutil::threadParallelFor(8)).
///
/// Header-only: it compiles into the host's build and its threads are the
/// host's. Each loop starts its threads and joins them before it returns, so
/// nothing is left running between recomputes (nor when the library is
/// unloaded). Starting them costs every loop (milliseconds on a machine
/// whose cores are all busy): a host that has a pool does better handing
/// that over.
#pragma once

#include <GeomUtil/ParallelFor.h>

#include <algorithm>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace geomutil {

/// Calls body(begin, end) for `threads` contiguous ranges that together
/// cover [0, size), one on the calling thread and each other on a thread of
/// its own (no more threads than `size`; 0 threads means
/// std::thread::hardware_concurrency()), and returns when all have returned.
/// If calls throw, the others still finish and the first exception caught
/// is rethrown here, once; if a thread cannot be started, the threads
/// already running are joined and std::system_error is rethrown.
template <class Body>
void splitOnThreads(unsigned threads, std::size_t size, const Body& body) {
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t parts = std::min<std::size_t>(threads, size);
    if (parts <= 1) {
        if (size != 0) body(std::size_t(0), size);
        return;
    }
    std::mutex mutex;
    std::exception_ptr first;
    const auto part = [&](std::size_t p) {
        try {
            body(size / parts * p + std::min(p, size % parts), size / parts * (p + 1) + std::min(p + 1, size % parts));
        } catch (...) {
            const std::lock_guard<std::mutex> lock(mutex);
            if (!first) first = std::current_exception();
        }
    };
    std::vector<std::thread> workers;
    try {
        workers.reserve(parts - 1);
        for (std::size_t p = 1; p < parts; ++p) workers.emplace_back(part, p);
    } catch (...) {
        for (std::thread& w : workers) w.join();
        throw;
    }
    part(0);
    for (std::thread& w : workers) w.join();
    if (first) std::rethrow_exception(first);
}

/// A parallel-for that runs each loop on up to `threads` threads (0: one a
/// hardware thread), the calling thread among them, starting one only for
/// every `chunksPerThread` chunks of the loop: a thread's start costs about
/// what it takes to map 10^5 elements (128 chunks) on an idle core, so a
/// loop of fewer chunks runs on fewer threads, or on the calling one alone.
inline ParallelFor threadParallelFor(unsigned threads = 0, std::size_t chunksPerThread = 128) {
    return [threads, chunksPerThread](const ParallelLoop& loop) {
        const unsigned available = threads != 0 ? threads : std::max(1u, std::thread::hardware_concurrency());
        const std::size_t worth = loop.size() / std::max<std::size_t>(chunksPerThread, 1);
        splitOnThreads(static_cast<unsigned>(std::max<std::size_t>(1, std::min<std::size_t>(available, worth))),
                       loop.size(), loop);
    };
}

}  // namespace geomutil
