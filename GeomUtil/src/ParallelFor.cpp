// The process's one installed parallel-for.
//
// Kept on the heap and destroyed by the library's finalisation, not by a
// static destructor: a host's own static destructors, which run in no order
// relative to ours, may still install or remove one (see the registries'
// finalisation in ReferenceFrameDB.cpp). Nothing here runs when the library
// loads: the lock is constant-initialised and trivially destructible.
#include "InstalledParallelFor.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <utility>

namespace geomutil {
namespace {

using Installed = std::shared_ptr<const ParallelFor>;

// Held only to copy or swap one pointer. Not a std::mutex: MinGW's cannot be
// constant-initialised, and a dynamically initialised one would run code at
// load.
class SpinLock {
public:
    void lock() noexcept {
        while (_held.exchange(true, std::memory_order_acquire)) std::this_thread::yield();
    }
    void unlock() noexcept { _held.store(false, std::memory_order_release); }

private:
    std::atomic<bool> _held{false};
};

constinit SpinLock s_lock;
constinit Installed* s_installed = nullptr;  // guarded by s_lock; created by the first setParallelFor
constinit std::atomic<bool> s_any{false};    // whether *s_installed holds one, read without the lock
// The installed one's minimum; written under s_lock with it, read without
// the lock only to let short loops pass by.
constinit std::atomic<std::size_t> s_minimum{parallelMinimumElements};

// With the registries' priority (ReferenceFrameDB.cpp says why): a host
// finaliser of default priority may still recompute a variant on its threads.
#if defined(__GNUC__)
[[gnu::destructor(101)]] void releaseParallelFor() noexcept {
    Installed* installed = nullptr;
    {
        const std::lock_guard lock(s_lock);
        installed = std::exchange(s_installed, nullptr);
        s_any.store(false, std::memory_order_relaxed);
    }
    delete installed;
}
#endif

}  // namespace

void setParallelFor(ParallelFor parallelFor) { setParallelFor(std::move(parallelFor), parallelMinimumElements); }

void setParallelFor(ParallelFor parallelFor, std::size_t minimumElements) {
    // Everything that allocates comes first, so a failure changes nothing;
    // the one replaced is destroyed after the lock is released, since its
    // destructor is the host's code.
    Installed fresh = parallelFor ? std::make_shared<const ParallelFor>(std::move(parallelFor)) : nullptr;
    Installed* holder = nullptr;
    {
        const std::lock_guard lock(s_lock);
        holder = s_installed;
    }
    Installed* created = holder == nullptr ? new Installed() : nullptr;
    {
        const std::lock_guard lock(s_lock);
        if (s_installed == nullptr) s_installed = std::exchange(created, nullptr);
        s_installed->swap(fresh);
        const bool any = *s_installed != nullptr;
        s_minimum.store(any ? minimumElements : parallelMinimumElements, std::memory_order_relaxed);
        s_any.store(any, std::memory_order_relaxed);
    }
    delete created;  // another thread's call created the holder first
}

bool hasParallelFor() noexcept { return s_any.load(std::memory_order_relaxed); }

std::size_t parallelForMinimumElements() noexcept { return s_minimum.load(std::memory_order_relaxed); }

namespace internal {

Installed installedParallelFor(std::uint64_t n) {
    if (!s_any.load(std::memory_order_relaxed) || n < s_minimum.load(std::memory_order_relaxed)) return nullptr;
    const std::lock_guard lock(s_lock);
    // Again under the lock: the pair may have been replaced meanwhile.
    if (s_installed == nullptr || n < s_minimum.load(std::memory_order_relaxed)) return nullptr;
    return *s_installed;
}

}  // namespace internal
}  // namespace geomutil
