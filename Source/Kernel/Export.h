/// @file
/// Export macro of the kernel shared library.
///
/// The kernel is built with hidden visibility; only declarations marked
/// KERNEL_API are exported. On Windows the same macro switches between
/// dllexport (building the DLL) and dllimport (using it).
#pragma once

/// @def KERNEL_API
/// Marks a declaration of the kernel library's exported interface: default
/// visibility on ELF, dllexport or dllimport on Windows, nothing in a static
/// build (GEOMUTIL_KERNEL_STATIC).

#include <Kernel/Portability.h>

#if defined(GEOMUTIL_KERNEL_STATIC)
// A static library exports nothing; the build defines this for its users too.
#  define KERNEL_API
#elif defined(_WIN32) || defined(__CYGWIN__)
#  if defined(GEOMUTIL_KERNEL_BUILDING)
#    define KERNEL_API __declspec(dllexport)
#  else
#    define KERNEL_API __declspec(dllimport)
#  endif
#else
#  define KERNEL_API __attribute__((visibility("default")))
#endif
