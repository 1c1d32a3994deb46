# Builds a consumer with `pkg-config --cflags --libs geomutil` and nothing
# else, against an installed prefix that has been moved after installation,
# and runs it both ways the README gives: LD_LIBRARY_PATH, and an rpath.
#
# Inputs: BUILD_DIR (the tree to install), WORK_DIR, LIBDIR (relative to the
# prefix), PKG_CONFIG, CXX, VERSION, and SOURCES, the program's source files
# separated by "|".
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/ScriptSupport.cmake)
geomutil_require(PkgConfigConsumer BUILD_DIR WORK_DIR LIBDIR PKG_CONFIG CXX SOURCES VERSION)
string(REPLACE "|" ";" sources "${SOURCES}")

set(installed ${WORK_DIR}/installed)
set(moved ${WORK_DIR}/moved)
file(REMOVE_RECURSE ${WORK_DIR})
geomutil_run(ignored ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${installed})
file(RENAME ${installed} ${moved})

# Only the moved prefix is visible to pkg-config.
set(ENV{PKG_CONFIG_PATH} ${moved}/${LIBDIR}/pkgconfig)
set(ENV{PKG_CONFIG_LIBDIR} ${moved}/${LIBDIR}/pkgconfig)
geomutil_run(modversion ${PKG_CONFIG} --modversion geomutil)
if(NOT modversion STREQUAL VERSION)
  message(FATAL_ERROR "geomutil.pc says version '${modversion}', the project is ${VERSION}")
endif()
geomutil_run(flags ${PKG_CONFIG} --cflags --libs geomutil)
message(STATUS "pkg-config --cflags --libs geomutil: ${flags}")
if(flags MATCHES "/installed/" OR NOT flags MATCHES "/moved/")
  message(FATAL_ERROR "the .pc files do not follow the moved prefix: ${flags}")
endif()

separate_arguments(flags UNIX_COMMAND "${flags}")
geomutil_run(ignored ${CXX} -std=c++17 -Wall -Wextra -Wpedantic -Werror ${sources} ${flags} -o ${WORK_DIR}/consumer)
# The two ways the README gives to run it: the library folder given to the
# loader at run time, or built into the program.
set(ENV{LD_LIBRARY_PATH} ${moved}/${LIBDIR})
geomutil_run(output ${WORK_DIR}/consumer)
message(STATUS "${output}")
unset(ENV{LD_LIBRARY_PATH})
geomutil_run(ignored ${CXX} -std=c++17 ${sources} ${flags} -Wl,-rpath,${moved}/${LIBDIR} -o ${WORK_DIR}/consumer-rpath)
geomutil_run(output ${WORK_DIR}/consumer-rpath)
