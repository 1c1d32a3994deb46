# Cross-compiling for x86-64 Windows with the MinGW-w64 toolchain (the posix
# thread model, which gives std::thread and std::mutex), running the target's
# programs under wine.
#
#   cmake --preset mingw      (or -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(GEOMUTIL_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${GEOMUTIL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${GEOMUTIL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${GEOMUTIL_MINGW_TRIPLE}-windres)

# Libraries and headers come from the target's sysroot only; build tools
# (c++filt, objdump, wine) from the build machine. Packages are also looked
# for where CMAKE_PREFIX_PATH says, so an installed GeomUtil for Windows is
# found in any prefix.
set(CMAKE_FIND_ROOT_PATH /usr/${GEOMUTIL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Every test (and the test discovery) runs the programs through wine.
find_program(GEOMUTIL_WINE NAMES wine wine64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${GEOMUTIL_WINE})

# The Fortran module and its tests, when the cross gfortran is installed
# (Debian: gfortran-mingw-w64-x86-64-posix); without it they are skipped.
find_program(GEOMUTIL_MINGW_GFORTRAN NAMES ${GEOMUTIL_MINGW_TRIPLE}-gfortran-posix)
if(GEOMUTIL_MINGW_GFORTRAN)
  set(CMAKE_Fortran_COMPILER ${GEOMUTIL_MINGW_GFORTRAN})
endif()
