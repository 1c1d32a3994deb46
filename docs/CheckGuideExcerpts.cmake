# Checks that every line of the guide's C++, C and Fortran excerpts (blocks
# fenced ```cpp, ```c and ```fortran) is in the programs they are taken from
# (examples/, docs/examples/, the load-and-unload host in tests/runtime/ and
# the C and Fortran roads in tests/capi/), blanks aside, so that the guide
# cannot drift from the code it quotes. Lines "..." and comment lines are the
# guide's own; a trailing comment is not compared. A sketch that no program
# holds is fenced ```c++ and not checked.
#
# Inputs: GUIDE, SOURCE (the source tree).
cmake_minimum_required(VERSION 3.25)

# CMake lists split at ";" and treat brackets specially: mask both first.
function(masked_lines text out)
  string(REPLACE ";" "<semicolon>" text "${text}")
  string(REPLACE "[" "<open>" text "${text}")
  string(REPLACE "]" "<close>" text "${text}")
  string(REPLACE "\n" ";" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(squeezed line out)
  string(REGEX REPLACE "[ \t]+" " " line "${line}")
  string(STRIP "${line}" line)
  set(${out} "${line}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources ${SOURCE}/examples/*.cpp ${SOURCE}/examples/*.h ${SOURCE}/docs/examples/*.cpp
  ${SOURCE}/tests/runtime/*.cpp ${SOURCE}/tests/capi/*.c ${SOURCE}/tests/capi/*.f90)
set(code "")
foreach(source IN LISTS sources)
  file(READ ${source} text)
  masked_lines("${text}" lines)
  foreach(line IN LISTS lines)
    squeezed("${line}" line)
    string(APPEND code "\n${line}")
  endforeach()
endforeach()
string(APPEND code "\n")

file(READ ${GUIDE} guide)
masked_lines("${guide}" lines)
set(in_cpp FALSE)
set(missing 0)
set(checked 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^```(cpp|c|fortran)$")
    set(in_cpp TRUE)
    continue()
  elseif(line MATCHES "^```")
    set(in_cpp FALSE)
    continue()
  endif()
  if(NOT in_cpp)
    continue()
  endif()
  squeezed("${line}" line)
  string(REGEX REPLACE " *// .*$" "" line "${line}")
  if(line STREQUAL "" OR line STREQUAL "..." OR line MATCHES "^(//|/\\*|!)")
    continue()
  endif()
  math(EXPR checked "${checked} + 1")
  string(FIND "${code}" "\n${line}\n" at)
  if(at EQUAL -1)
    string(FIND "${code}" "${line}" at)  # part of a longer line
  endif()
  if(at EQUAL -1)
    math(EXPR missing "${missing} + 1")
    string(REPLACE "<semicolon>" ";" shown "${line}")
    string(REPLACE "<open>" "[" shown "${shown}")
    string(REPLACE "<close>" "]" shown "${shown}")
    message(STATUS "not in the programs: ${shown}")
  endif()
endforeach()
message(STATUS "${checked} excerpt lines checked")
if(missing GREATER 0)
  message(FATAL_ERROR "${missing} excerpt lines of ${GUIDE} are not in the programs they quote")
endif()
