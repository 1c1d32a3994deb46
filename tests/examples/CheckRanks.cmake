# Runs geomutil-demo under MPI and its serial build on the same arguments, and
# checks that both pass every check and print the same digest: splitting the
# mesh over ranks must not change a single bit of any frame variant.
#   cmake -DSERIAL=<geomutil-demo-serial> -DLAUNCH=<mpiexec and its flags, ;-separated>
#         -DDEMO=<geomutil-demo> -DARGS=<arguments, ;-separated> [-DSPLIT=<arguments>]
#         [-DEXPECT=<regex>] -P CheckRanks.cmake
# SPLIT holds arguments for the parallel run only (how to cut the mesh);
# EXPECT is a regular expression the parallel run's output must match too.

function(run_demo label output)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT out MATCHES "\nall checks passed\n")
    message(FATAL_ERROR "${label} run failed (status ${status}):\n${out}\n${err}")
  endif()
  set(${output} "${out}" PARENT_SCOPE)
endfunction()

function(digest_of label text output)
  if(NOT text MATCHES "\ndigest: ([0-9a-f]+)\n")
    message(FATAL_ERROR "${label} run printed no digest:\n${text}")
  endif()
  string(LENGTH "${CMAKE_MATCH_1}" digits)
  if(NOT digits EQUAL 16)
    message(FATAL_ERROR "${label} digest ${CMAKE_MATCH_1} does not have 16 digits")
  endif()
  set(${output} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

run_demo(serial serial_out ${SERIAL} ${ARGS})
run_demo(parallel parallel_out ${LAUNCH} ${DEMO} ${ARGS} ${SPLIT})
digest_of(serial "${serial_out}" serial_digest)
digest_of(parallel "${parallel_out}" parallel_digest)
if(NOT serial_digest STREQUAL parallel_digest)
  message(FATAL_ERROR "digests differ: serial ${serial_digest}, parallel ${parallel_digest}")
endif()
if(DEFINED EXPECT AND NOT parallel_out MATCHES "${EXPECT}")
  message(FATAL_ERROR "the parallel run's output does not match \"${EXPECT}\":\n${parallel_out}")
endif()
message(STATUS "serial and parallel digest ${serial_digest}")
