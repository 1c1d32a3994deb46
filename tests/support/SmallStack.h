// Runs a test body on a thread with a stack of the test's choosing
// (std::thread cannot set one), so that a walk that recurses on the depth of
// its data overflows it and fails the test instead of passing on the main
// thread's large stack.
#pragma once

#include <cstddef>
#include <functional>

#if defined(_WIN32)
#  include <Runtime/Windows.h>
#elif defined(__unix__) || defined(__APPLE__)
#  include <pthread.h>
#endif

namespace testsupport {

/// Whether runOnStack can run anything on this platform.
constexpr bool haveSizedStacks =
#if defined(_WIN32) || defined(__unix__) || defined(__APPLE__)
    true;
#else
    false;
#endif

/// Runs `body` on a thread of its own with a stack of `bytes`; false when no
/// such thread could be started.
inline bool runOnStack(std::size_t bytes, std::function<void()> body) {
#if defined(_WIN32)
    HANDLE thread = CreateThread(
        nullptr, bytes,
        [](LPVOID f) -> DWORD {
            (*static_cast<std::function<void()>*>(f))();
            return 0;
        },
        &body, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (thread == nullptr) return false;
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    return true;
#elif defined(__unix__) || defined(__APPLE__)
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    const bool sized = pthread_attr_setstacksize(&attributes, bytes) == 0;
    pthread_t thread;
    const bool started =
        sized && pthread_create(
                     &thread, &attributes,
                     [](void* f) -> void* {
                         (*static_cast<std::function<void()>*>(f))();
                         return nullptr;
                     },
                     &body) == 0;
    pthread_attr_destroy(&attributes);
    if (started) pthread_join(thread, nullptr);
    return started;
#else
    (void)bytes;
    (void)body;
    return false;
#endif
}

}  // namespace testsupport
