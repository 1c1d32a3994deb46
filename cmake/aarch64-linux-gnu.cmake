# Cross-compiling for aarch64 Linux with Debian's g++-aarch64-linux-gnu,
# running the target's programs under qemu-aarch64 (Debian's qemu-user).
#
#   cmake --preset aarch64    (or -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake)
#
# QEMU emulates its "max" processor with SVE at 512 bits; GEOMUTIL_QEMU_CPU
# chooses another (e.g. "max,sve=off", "cortex-a53"). The tests that
# compare other SVE lengths set theirs themselves.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(GEOMUTIL_CROSS_TRIPLE aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${GEOMUTIL_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${GEOMUTIL_CROSS_TRIPLE}-g++)

# Libraries and headers come from the target's sysroot only; build tools
# from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${GEOMUTIL_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every test (and the test discovery) runs the programs through QEMU, which
# finds the target's loader and C++ runtime under -L.
find_program(GEOMUTIL_QEMU_AARCH64 NAMES qemu-aarch64 qemu-aarch64-static REQUIRED)
set(GEOMUTIL_QEMU_CPU "max,sve512=on" CACHE STRING "The processor qemu-aarch64 emulates for the tests")
set(GEOMUTIL_QEMU_COMMAND ${GEOMUTIL_QEMU_AARCH64} -L /usr/${GEOMUTIL_CROSS_TRIPLE})
set(CMAKE_CROSSCOMPILING_EMULATOR ${GEOMUTIL_QEMU_COMMAND} -cpu ${GEOMUTIL_QEMU_CPU})

# The Fortran module and its tests, when the cross gfortran is installed
# (Debian: gfortran-aarch64-linux-gnu). Without it they are left out: the
# build host's own gfortran would otherwise be taken for the target's.
find_program(GEOMUTIL_CROSS_GFORTRAN NAMES ${GEOMUTIL_CROSS_TRIPLE}-gfortran)
if(GEOMUTIL_CROSS_GFORTRAN)
  set(CMAKE_Fortran_COMPILER ${GEOMUTIL_CROSS_GFORTRAN})
else()
  set(GEOMUTIL_FORTRAN OFF CACHE BOOL "Build the Fortran module over the C interface (needs gfortran)")
endif()
