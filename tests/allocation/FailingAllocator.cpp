// The replaced allocation functions of the sweep (see FailingAllocator.h).
#include "FailingAllocator.h"

#include <cstddef>
#include <cstdlib>
#include <new>
#include <utility>

namespace {

long s_left = -1;      // allocations left before the one that fails; negative: none fails
bool s_failed = false;  // whether the armed allocation was failed
long s_live = 0;
bool s_paused = false;  // the sweep's own work: nothing fails, nothing counts
bool s_persistent = false;  // once failed, fail every allocation after it too

// True when this allocation is the one to fail.
bool failThisOne() noexcept {
    if (s_paused) return false;
    if (s_failed && s_persistent) return true;
    if (s_left < 0 || s_left-- != 0) return false;
    s_failed = true;
    return true;
}

void* allocate(std::size_t n) noexcept {
    if (failThisOne()) return nullptr;
    void* p = std::malloc(n != 0 ? n : 1);
    if (p != nullptr) ++s_live;
    return p;
}

void* allocate(std::size_t n, std::align_val_t alignment) noexcept {
    if (failThisOne()) return nullptr;
    const auto a = static_cast<std::size_t>(alignment);
    // aligned_alloc wants a size that is a multiple of the alignment.
    const std::size_t size = n == 0 ? a : (n + a - 1) / a * a;
    if (size < n) return nullptr;
    void* p = std::aligned_alloc(a, size);
    if (p != nullptr) ++s_live;
    return p;
}

void release(void* p) noexcept {
    if (p == nullptr) return;
    --s_live;
    std::free(p);
}

void* orThrow(void* p) {
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

}  // namespace

namespace failing {

void failAt(long n, bool persistent) noexcept {
    s_failed = false;
    s_persistent = persistent;
    s_left = n;
}

void disarm() noexcept {
    s_left = -1;
    s_persistent = false;
}

bool failed() noexcept { return s_failed; }

long live() noexcept { return s_live; }

Paused::Paused() noexcept : _was(std::exchange(s_paused, true)) {}

Paused::~Paused() { s_paused = _was; }

}  // namespace failing

// Every pair keeps malloc/aligned_alloc and free together; g++ cannot see
// that through inlining and warns about the pairing at every delete.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t n) { return orThrow(allocate(n)); }
void* operator new[](std::size_t n) { return orThrow(allocate(n)); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void* operator new(std::size_t n, std::align_val_t a) { return orThrow(allocate(n, a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return orThrow(allocate(n, a)); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept { return allocate(n, a); }
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept { return allocate(n, a); }

void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
