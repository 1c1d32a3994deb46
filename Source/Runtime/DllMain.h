// The entry point of a Windows DLL, included by exactly one source file of
// each library (a DllMain.cpp); nothing elsewhere.
//
// On process attach it turns off the thread attach and detach notifications,
// which neither library needs (nothing of theirs is per thread, and the
// runtime's thread-local storage cleans up through its own callbacks), so
// that starting and ending threads in the host never enters the library; it
// reports success. Static initialisation is not done here: the libraries
// have none.
#pragma once

#if defined(_WIN32)
#  include <Runtime/Windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
    if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
    return TRUE;
}
#endif
