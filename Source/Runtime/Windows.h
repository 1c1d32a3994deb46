// <windows.h> for the platform code of both libraries and their tests,
// without the min/max macros and the rarely used parts. Windows only.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#  define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#  define NOMINMAX
#endif
#include <windows.h>
