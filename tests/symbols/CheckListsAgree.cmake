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

set(only_elf ${expected})
set(only_windows ${windows})
if(windows)
  list(REMOVE_ITEM only_elf ${windows})
endif()
if(expected)
  list(REMOVE_ITEM only_windows ${expected})
endif()
if(only_elf OR only_windows)
  list(JOIN only_elf "\n    " elf_text)
  list(JOIN only_windows "\n    " windows_text)
  message(FATAL_ERROR "The export lists differ beyond the platforms' types.\n"
    "  only in ${ELF}:\n    ${elf_text}\n  only in ${WINDOWS}:\n    ${windows_text}")
endif()
message(STATUS "${WINDOWS} agrees with ${ELF}")
