// Test support: every form of operator new and delete replaced (plain,
// array, nothrow, aligned, aligned nothrow, sized deletes), so that a sweep
// can fail the N-th allocation of an operation, whichever form it takes,
// and count the allocations still live afterwards.
//
// Not thread-safe: the sweeps run on one thread.
#pragma once

namespace failing {

/// Fails allocation `n` (counted from 0) from now on, and only that one,
/// or with `persistent` every one from it on: a throwing form throws
/// std::bad_alloc, a nothrow form returns null.
void failAt(long n, bool persistent = false) noexcept;
/// From now on no allocation fails.
void disarm() noexcept;
/// Whether the allocation armed with failAt() has been failed.
bool failed() noexcept;
/// Allocations made through operator new and not yet given back.
long live() noexcept;

/// For its scope's life allocations are neither failed nor counted towards
/// the armed one: for the sweep's own work inside an operation (formatting
/// its result).
class Paused {
public:
    Paused() noexcept;
    Paused(const Paused&) = delete;
    Paused& operator=(const Paused&) = delete;
    ~Paused();

private:
    bool _was;
};

}  // namespace failing
