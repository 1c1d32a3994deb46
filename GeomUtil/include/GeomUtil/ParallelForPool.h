/// @file
/// A standing pool of std::threads that the host owns, for a host without a
/// pool of its own that recomputes often:
///
///     geomutil::ThreadPool pool(8);   // in the host, alive while reads run
///     pool.install();                 // geomutil::setParallelFor(poolParallelFor(pool))
///
/// A host whose reads come between short stretches of its own work keeps
/// the workers awake through them, and has loops split from fewer elements:
///
///     geomutil::ThreadPool pool(8, std::chrono::milliseconds(10));
///     pool.install(16384);
///
/// Header-only: it compiles into the host's build and its threads are the
/// host's. Unlike threadParallelFor (<GeomUtil/ParallelForThreads.h>), which
/// starts and joins threads for every loop, the workers start once and wait
/// on a condition variable between loops, so a loop costs a wake-up rather
/// than a thread start, and a worker that is slow to wake is not waited for.
///
/// Lifetime: the hook the library holds refers to the pool without owning
/// it; the library never joins or destroys it, not even when it is unloaded.
/// The pool's destructor, in the host's code, removes the hook if the pool
/// installed it itself (install()) and then joins the workers. So the host
/// destroys the pool, or installs another hook, before the last read that
/// may use it is over and before the library is unloaded; a hook installed
/// after install() is removed by the destructor too, so install it after the
/// pool is gone. Unloading the library with the pool's hook still installed
/// is as for any hook (docs/guide.md, threads in a recompute): the hook is
/// freed with the library, the pool is not touched, and its threads keep
/// waiting until the host destroys it.
#pragma once

#include <GeomUtil/ParallelFor.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace geomutil {

/// Threads that wait between loops and share each loop with the thread that
/// calls split(). One loop runs at a time: a second caller waits for the
/// first loop to end. Neither copyable nor movable (the hook refers to it).
class ThreadPool {
public:
    /// How long a worker stays awake after a loop unless told otherwise.
    static constexpr std::chrono::microseconds defaultAwake{200};

    /// A pool that runs each loop on `threads` threads, the calling thread
    /// among them (0: one a hardware thread), so it starts threads - 1
    /// workers. After a loop each worker stays awake for `awake`, yielding
    /// its core to other threads, before it sleeps: a loop that comes within
    /// that time starts on all threads at once instead of paying a wake-up
    /// (tens of microseconds a worker), at the price of the workers' time
    /// spent waiting. If a worker cannot be started, those already running
    /// are joined and std::system_error is rethrown.
    explicit ThreadPool(unsigned threads = 0, std::chrono::microseconds awake = defaultAwake) : _awake(awake) {
        if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
        try {
            _workers.reserve(threads - 1);
            for (unsigned t = 1; t < threads; ++t) _workers.emplace_back([this] { work(); });
        } catch (...) {
            stop();
            throw;
        }
    }

    /// Not copyable: the hook refers to this pool.
    ThreadPool(const ThreadPool&) = delete;
    /// Not assignable: the hook refers to this pool.
    ThreadPool& operator=(const ThreadPool&) = delete;

    /// Removes the hook if install() put it in, then lets the workers finish
    /// and joins them. No loop may be running on the pool (no read using its
    /// hook on another thread).
    ~ThreadPool() {
        if (_installed) setParallelFor({});
        stop();
    }

    /// The number of threads a loop runs on, the calling thread included.
    unsigned size() const noexcept { return static_cast<unsigned>(_workers.size()) + 1; }

    /// Installs poolParallelFor(*this) as the library's parallel-for, for
    /// arrays of at least `minimumElements` elements (setParallelFor); the
    /// destructor removes it again. The default suits workers that have
    /// fallen asleep between loops; while they are awake (loops that follow
    /// within the pool's awake time) splitting pays from about 16384.
    void install(std::size_t minimumElements = parallelMinimumElements) {
        setParallelFor(hook(), minimumElements);
        _installed = true;
    }

    /// A parallel-for that runs each loop on this pool; it refers to the pool
    /// without owning it.
    ParallelFor hook() {
        return [this](const ParallelLoop& loop) { split(loop.size(), loop); };
    }

    /// Calls body(begin, end) for contiguous ranges that together cover
    /// [0, size) exactly once, on the calling thread and the workers that
    /// join in, and returns when all calls have returned. Each thread takes
    /// the next range as it becomes free, so a thread the machine holds back
    /// does less, and one that has not woken by the time the ranges are all
    /// taken does nothing: the caller waits only for ranges under way, never
    /// for a worker to wake. If calls throw, the other ranges still run and
    /// the first exception caught is rethrown here, once.
    template <class Body>
    void split(std::size_t size, const Body& body) {
        if (size == 0) return;
        const std::lock_guard<std::mutex> oneLoopAtATime(_callMutex);
        if (_workers.empty() || size == 1) {
            body(std::size_t(0), size);
            return;
        }
        // About four ranges a thread: small enough to even out threads that
        // start late, large enough that taking one costs nothing.
        const std::size_t grain = std::max<std::size_t>(1, size / (std::size_t(this->size()) * 4));
        _job = Job{&runBody<Body>, &body, size, grain};
        _next.store(0, std::memory_order_relaxed);
        _failure = nullptr;
        {
            // Under the lock, so that a worker about to sleep sees the loop.
            const std::lock_guard<std::mutex> lock(_mutex);
            _generation.fetch_add(1);
            _open.store(true);
        }
        _wake.notify_all();
        drain(_job);
        // Every range is taken: a worker that joins from here on finds none,
        // and those inside are finishing theirs. The body and the job stay
        // valid until the last of them is out.
        _open.store(false);
        spinUntil([this] { return _joined.load() == 0; });
        {
            std::unique_lock<std::mutex> lock(_mutex);
            _done.wait(lock, [this] { return _joined.load() == 0; });
        }
        if (_failure) {
            std::exception_ptr failure = _failure;
            _failure = nullptr;
            std::rethrow_exception(failure);
        }
    }

private:
    struct Job {
        void (*run)(const void* body, std::size_t begin, std::size_t end) = nullptr;
        const void* body = nullptr;
        std::size_t size = 0;
        std::size_t grain = 1;
    };

    template <class Body>
    static void runBody(const void* body, std::size_t begin, std::size_t end) {
        (*static_cast<const Body*>(body))(begin, end);
    }

    // Takes ranges of the job until none is left, on any of the loop's threads.
    void drain(const Job& job) {
        for (;;) {
            const std::size_t begin = _next.fetch_add(job.grain, std::memory_order_relaxed);
            if (begin >= job.size) return;
            try {
                job.run(job.body, begin, std::min(job.size, begin + job.grain));
            } catch (...) {
                const std::lock_guard<std::mutex> lock(_mutex);
                if (!_failure) _failure = std::current_exception();
            }
        }
    }

    // Loops tend to come in runs (one per variant a step reads): waiting a
    // moment without sleeping catches the next one without a wake-up, which
    // on a busy machine can take a scheduler's time slice. Yielding leaves
    // the core to others meanwhile.
    template <class Ready>
    void spinUntil(const Ready& ready) const {
        const auto until = std::chrono::steady_clock::now() + _awake;
        while (!ready() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    }

    // Joining and leaving a loop take no lock, so that neither the caller
    // nor another worker waits behind a worker the machine has paused: a
    // worker counts itself in (_joined) before it looks whether a loop is
    // open, and the caller closes the loop before it counts the workers
    // still in (sequentially consistent, so one of them sees the other).
    // While one is counted in, the caller does not start the next loop, so
    // the job it read stays the loop's.
    void work() {
        std::uint64_t seen = 0;
        const auto ready = [&] { return _stopping.load() || (_open.load() && _generation.load() != seen); };
        for (;;) {
            if (!ready()) spinUntil(ready);
            if (!ready()) {
                std::unique_lock<std::mutex> lock(_mutex);
                _wake.wait(lock, ready);
            }
            if (_stopping.load()) return;
            _joined.fetch_add(1);
            if (_open.load()) {
                const std::uint64_t generation = _generation.load();
                if (generation != seen) {
                    seen = generation;
                    drain(_job);
                }
            }
            if (_joined.fetch_sub(1) == 1 && !_open.load()) {
                // The caller may be waiting for the last one out.
                { const std::lock_guard<std::mutex> lock(_mutex); }
                _done.notify_one();
            }
        }
    }

    void stop() noexcept {
        {
            const std::lock_guard<std::mutex> lock(_mutex);
            _stopping.store(true, std::memory_order_release);
        }
        _wake.notify_all();
        for (std::thread& w : _workers) w.join();
        _workers.clear();
    }

    std::chrono::microseconds _awake;
    std::mutex _callMutex;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::condition_variable _done;
    Job _job;
    std::atomic<std::size_t> _next{0};
    std::exception_ptr _failure;
    std::atomic<std::size_t> _joined{0};         // workers counted into the loop
    std::atomic<std::uint64_t> _generation{0};   // loops started; raised under _mutex
    std::atomic<bool> _open{false};              // the loop's ranges may be taken; opened under _mutex
    std::atomic<bool> _stopping{false};          // written under _mutex
    bool _installed = false;
    std::vector<std::thread> _workers;
};

/// The pool's parallel-for, to install with setParallelFor (or
/// pool.install(), which the pool's destructor undoes).
inline ParallelFor poolParallelFor(ThreadPool& pool) { return pool.hook(); }

}  // namespace geomutil
