# Runs a reference program and a host program and fails unless both succeed
# and print the same bytes (line ends aside: Windows runtimes write CRLF).
#   cmake -DREFERENCE=<exe> -DHOST=<exe> [-DEMULATOR=<runner>] -P CompareOutputs.cmake
cmake_minimum_required(VERSION 3.25)
foreach(var REFERENCE HOST)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "CompareOutputs: ${var} is not set")
  endif()
endforeach()

function(run_program program out)
  execute_process(COMMAND ${EMULATOR} ${program} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE error)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${program} failed (${result}):\n${output}\n${error}")
  endif()
  string(REPLACE "\r" "" output "${output}")
  set(${out} "${output}" PARENT_SCOPE)
endfunction()

run_program(${REFERENCE} expected)
run_program(${HOST} actual)
if(expected STREQUAL "")
  message(FATAL_ERROR "${REFERENCE} printed nothing")
endif()
if(NOT actual STREQUAL expected)
  message(FATAL_ERROR "${HOST} printed\n${actual}\ninstead of what ${REFERENCE} printed\n${expected}")
endif()
message(STATUS "${HOST} printed the reference's ${REFERENCE} output exactly")
