# Reads Doxygen's warning log, prints every warning, and fails when one lies
# outside the headers still pending their comments.
#
# Inputs: LOG (the warning log), SOURCE (the source tree), PENDING (headers
# relative to SOURCE, separated by "|"), STRICT (fail on a warning).
cmake_minimum_required(VERSION 3.25)

file(STRINGS ${LOG} lines)
string(REPLACE "|" ";" pending "${PENDING}")
set(counted 0)
set(waiting 0)
foreach(line IN LISTS lines)
  string(REPLACE "${SOURCE}/" "" line "${line}")
  set(is_pending FALSE)
  foreach(header IN LISTS pending)
    string(FIND "${line}" "${header}:" at)
    if(at EQUAL 0)
      set(is_pending TRUE)
    endif()
  endforeach()
  if(is_pending)
    math(EXPR waiting "${waiting} + 1")
    message(STATUS "pending: ${line}")
  elseif(NOT line STREQUAL "")
    math(EXPR counted "${counted} + 1")
    message(STATUS "warning: ${line}")
  endif()
endforeach()
message(STATUS "Doxygen: ${counted} warnings, ${waiting} more in headers pending their comments")
if(STRICT AND counted GREATER 0)
  message(FATAL_ERROR "Doxygen warnings in documented headers")
endif()
