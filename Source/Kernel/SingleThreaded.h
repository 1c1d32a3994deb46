/// @file
/// Whether the process has only ever had one thread (internal: read by the
/// reference counts and the evaluation turn).
///
/// While no second thread exists, nothing can race, so a count may change
/// with a plain add rather than a locked one, which on x86-64 also orders
/// every memory access around it and so costs a lookup far more than the add.
/// glibc's __libc_single_threaded says so: it only ever turns from true to
/// false, and it does so in pthread_create before the new thread starts, so
/// whatever was done before is ordered before the new thread's first step.
/// Where the platform has no such flag the answer is always false and every
/// change is atomic.
#pragma once

#if defined(__has_include)
#if __has_include(<sys/single_threaded.h>)
#include <sys/single_threaded.h>
#define GEOMUTIL_KERNEL_HAS_SINGLE_THREADED_FLAG 1
#endif
#endif

namespace kernel::internal {

/// True only while this process has never started a second thread.
inline bool processIsSingleThreaded() noexcept {
#if defined(GEOMUTIL_KERNEL_HAS_SINGLE_THREADED_FLAG)
    return __libc_single_threaded != 0;
#else
    return false;
#endif
}

}  // namespace kernel::internal
