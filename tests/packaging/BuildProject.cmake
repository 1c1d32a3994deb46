# Configures, builds and tests a separate CMake project from scratch.
#
# Inputs: SOURCE, BINARY, GENERATOR, CXX, JOBS, and OPTIONS, a list of cache
# settings ("-DNAME=VALUE") separated by "|". The build is limited to JOBS
# parallel jobs; the environment's CMAKE_BUILD_TYPE is ignored so that the
# project sees only what it is given.
cmake_minimum_required(VERSION 3.25)

foreach(var SOURCE BINARY GENERATOR CXX JOBS)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "BuildProject: ${var} is not set")
  endif()
endforeach()
string(REPLACE "|" ";" options "${OPTIONS}")
unset(ENV{CMAKE_BUILD_TYPE})

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "failed (${result}): ${command}")
  endif()
endfunction()

file(REMOVE_RECURSE ${BINARY})
run(${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX} ${options})
run(${CMAKE_COMMAND} --build ${BINARY} --parallel ${JOBS})
run(${CMAKE_CTEST_COMMAND} --test-dir ${BINARY} --output-on-failure)
