/// @file
/// Export macro of the GeomUtil shared library.
///
/// The library is built with hidden visibility; only declarations marked
/// GEOMUTIL_API are exported. On Windows the same macro switches between
/// dllexport (building the DLL) and dllimport (using it).
#pragma once

/// @def GEOMUTIL_API
/// Marks a declaration of the GeomUtil library's exported interface:
/// default visibility on ELF, dllexport or dllimport on Windows, nothing in a
/// static build (GEOMUTIL_STATIC).

#if defined(GEOMUTIL_STATIC)
// A static library exports nothing; the build defines this for its users too.
#  define GEOMUTIL_API
#elif defined(_WIN32) || defined(__CYGWIN__)
#  if defined(GEOMUTIL_BUILDING)
#    define GEOMUTIL_API __declspec(dllexport)
#  else
#    define GEOMUTIL_API __declspec(dllimport)
#  endif
#else
#  define GEOMUTIL_API __attribute__((visibility("default")))
#endif
