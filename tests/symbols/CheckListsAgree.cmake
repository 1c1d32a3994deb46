# Checks that the Windows export list of a library says what its ELF list
# says, in the Windows types: with "unsigned long" (the ELF 64-bit count)
# written "unsigned long long" and without the "typeinfo name for" entries,
# which the Windows ABI keeps inside the DLL, the entries must be the same.
# Catches a change of the interface entered in one list only.
#   cmake -DELF=<list> -DWINDOWS=<list> -P CheckListsAgree.cmake

cmake_minimum_required(VERSION 3.25)

foreach(var ELF WINDOWS)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "CheckListsAgree: ${var} is not set")
  endif()
endforeach()

# The entries of a list: no comments, no blank lines, sorted.
function(read_entries file out)
  file(STRINGS ${file} lines)
  list(FILTER lines EXCLUDE REGEX "^(#.*)?$")
  list(SORT lines)
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

read_entries(${ELF} elf)
read_entries(${WINDOWS} windows)
set(expected "")
foreach(entry IN LISTS elf)
  if(entry MATCHES "^typeinfo name for ")
    continue()
  endif()
  string(REGEX REPLACE "unsigned long([^ ]|$| [^l])" "unsigned long long\\1" entry "${entry}")
  list(APPEND expected "${entry}")
endforeach()
list(SORT expected)

set(report "")
foreach(entry IN LISTS expected)
  if(NOT entry IN_LIST windows)
    string(APPEND report "\n  in ${ELF} but not in ${WINDOWS}: ${entry}")
  endif()
endforeach()
foreach(entry IN LISTS windows)
  if(NOT entry IN_LIST expected)
    string(APPEND report "\n  in ${WINDOWS} but not in ${ELF}: ${entry}")
  endif()
endforeach()
if(report)
  message(FATAL_ERROR "The export lists differ beyond the platforms' types:${report}")
endif()
message(STATUS "${WINDOWS} agrees with ${ELF}")
