# Reads Doxygen's warning log, prints every warning, and fails on one when
# STRICT is set.
#
# Inputs: LOG (the warning log), SOURCE (the source tree), STRICT (fail on a
# warning).
cmake_minimum_required(VERSION 3.25)

file(STRINGS ${LOG} lines)
set(counted 0)
foreach(line IN LISTS lines)
  string(REPLACE "${SOURCE}/" "" line "${line}")
  if(NOT line STREQUAL "")
    math(EXPR counted "${counted} + 1")
    message(STATUS "warning: ${line}")
  endif()
endforeach()
message(STATUS "Doxygen: ${counted} warnings")
if(STRICT AND counted GREATER 0)
  message(FATAL_ERROR "Doxygen warnings in the installed headers")
endif()
