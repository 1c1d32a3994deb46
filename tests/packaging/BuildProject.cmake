# Configures, builds and tests a separate CMake project from scratch.
#
# Inputs: SOURCE, BINARY, GENERATOR, CXX, JOBS, and OPTIONS, a list of cache
# settings ("-DNAME=VALUE") separated by "|". The build is limited to JOBS
# parallel jobs; the environment's CMAKE_BUILD_TYPE is ignored so that the
# project sees only what it is given.
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/ScriptSupport.cmake)
geomutil_require(BuildProject SOURCE BINARY GENERATOR CXX JOBS)
string(REPLACE "|" ";" options "${OPTIONS}")
unset(ENV{CMAKE_BUILD_TYPE})

file(REMOVE_RECURSE ${BINARY})
geomutil_run(ignored ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX} ${options})
geomutil_run(ignored ${CMAKE_COMMAND} --build ${BINARY} --parallel ${JOBS})
geomutil_run(ignored ${CMAKE_CTEST_COMMAND} --test-dir ${BINARY} --output-on-failure)
