# Compares the library's own exported symbols with an expected list.
#
# Inputs: LIBRARY, EXPECTED, CXXFILT, WORK_DIR, and NM (an ELF shared object)
# or OBJDUMP (a Windows DLL).
#
# The dynamic symbols defined by LIBRARY (nm -D), or the names of a DLL's
# export table (objdump -p), are stripped of the linker's own symbols, demangled, shortened (std::string, std::ostream) and
# compared with EXPECTED. Instances of standard-library templates count too:
# the libraries' version scripts keep them inside, and one that escapes is a
# change of the exported interface like any other.
#
# EXPECTED holds one entry per line; blank lines and lines starting with "#"
# are ignored. An entry is either a demangled symbol, matched exactly, or
# "regex: <pattern>", a CMake regular expression that must match whole
# symbols. Every exported symbol must match an entry and every entry must
# match at least one exported symbol. An ELF symbol is named with its
# default version ("gu_touch@@GEOMUTIL_C_1.0"); on Windows the version part
# of an entry is dropped.

cmake_minimum_required(VERSION 3.25)

foreach(var LIBRARY EXPECTED CXXFILT WORK_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "CheckExportedSymbols: ${var} is not set")
  endif()
endforeach()
if(NOT DEFINED NM AND NOT DEFINED OBJDUMP)
  message(FATAL_ERROR "CheckExportedSymbols: NM or OBJDUMP must be set")
endif()

set(own_mangled "")
if(DEFINED OBJDUMP)
  # The export table's name pointer table: lines "\t[  12] <name>".
  execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY} OUTPUT_VARIABLE dump_output RESULT_VARIABLE dump_result)
  if(NOT dump_result EQUAL 0)
    message(FATAL_ERROR "objdump failed on ${LIBRARY}")
  endif()
  string(FIND "${dump_output}" "[Ordinal/Name Pointer] Table" table_start)
  if(table_start EQUAL -1)
    message(FATAL_ERROR "${LIBRARY} has no export table")
  endif()
  string(SUBSTRING "${dump_output}" ${table_start} -1 table)
  string(REPLACE "\n" ";" table_lines "${table}")
  list(POP_FRONT table_lines)
  foreach(line IN LISTS table_lines)
    if(NOT line MATCHES "^[ \t]*\\[ *[0-9]+\\] (.+)$")
      break()
    endif()
    list(APPEND own_mangled "${CMAKE_MATCH_1}")
  endforeach()
else()
  execute_process(COMMAND ${NM} -D --defined-only --format=posix ${LIBRARY}
    OUTPUT_VARIABLE nm_output RESULT_VARIABLE nm_result)
  if(NOT nm_result EQUAL 0)
    message(FATAL_ERROR "nm failed on ${LIBRARY}")
  endif()

  set(linker_symbols _init _fini _edata _end __bss_start)

  string(REPLACE "\n" ";" nm_lines "${nm_output}")
  foreach(line IN LISTS nm_lines)
    if(line STREQUAL "")
      continue()
    endif()
    string(REGEX REPLACE " .*$" "" name "${line}")
    # Version nodes (type A) are checked through the versions the symbols
    # carry ("gu_touch@@GEOMUTIL_C_1.0").
    if(name IN_LIST linker_symbols OR line MATCHES "^[^ ]+ A ")
      continue()
    endif()
    list(APPEND own_mangled "${name}")
  endforeach()
endif()
if(NOT own_mangled)
  message(FATAL_ERROR "No exported symbols read from ${LIBRARY}")
endif()

string(REPLACE ";" "\n" mangled_text "${own_mangled}")
file(WRITE ${WORK_DIR}/exported_mangled.txt "${mangled_text}\n")
execute_process(COMMAND ${CXXFILT} INPUT_FILE ${WORK_DIR}/exported_mangled.txt
  OUTPUT_VARIABLE demangled RESULT_VARIABLE filt_result)
if(NOT filt_result EQUAL 0)
  message(FATAL_ERROR "${CXXFILT} failed")
endif()
string(REPLACE "std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >"
  "std::string" demangled "${demangled}")
string(REPLACE "std::basic_ostream<char, std::char_traits<char> >" "std::ostream" demangled "${demangled}")
# A list item may not hold ";" and CMake treats "[" "]" specially in lists.
string(REPLACE ";" "<semicolon>" demangled "${demangled}")
string(REPLACE "\n" ";" actual "${demangled}")
list(FILTER actual EXCLUDE REGEX "^$")
list(REMOVE_DUPLICATES actual)
list(SORT actual)

file(STRINGS ${EXPECTED} expected_lines)
set(exact "")
set(patterns "")
foreach(line IN LISTS expected_lines)
  if(line STREQUAL "" OR line MATCHES "^#")
    continue()
  endif()
  if(line MATCHES "^regex: (.*)$")
    list(APPEND patterns "${CMAKE_MATCH_1}")
  elseif(DEFINED OBJDUMP AND line MATCHES "^typeinfo name for ")
    # The Windows C++ ABI keeps type-information names inside the DLL.
    continue()
  elseif(DEFINED OBJDUMP AND line MATCHES "^([^@]+)@@")
    # Symbol versions are ELF's; a DLL exports the bare name.
    list(APPEND exact "${CMAKE_MATCH_1}")
  else()
    list(APPEND exact "${line}")
  endif()
endforeach()

set(unexpected "")
set(matched_exact "")
set(matched_patterns "")
foreach(symbol IN LISTS actual)
  if(symbol IN_LIST exact)
    list(APPEND matched_exact "${symbol}")
    continue()
  endif()
  set(found FALSE)
  foreach(pattern IN LISTS patterns)
    if(symbol MATCHES "^(${pattern})$")
      list(APPEND matched_patterns "${pattern}")
      set(found TRUE)
      break()
    endif()
  endforeach()
  if(NOT found)
    list(APPEND unexpected "${symbol}")
  endif()
endforeach()

set(missing "")
foreach(symbol IN LISTS exact)
  if(NOT symbol IN_LIST matched_exact)
    list(APPEND missing "${symbol}")
  endif()
endforeach()
foreach(pattern IN LISTS patterns)
  if(NOT pattern IN_LIST matched_patterns)
    list(APPEND missing "regex: ${pattern}")
  endif()
endforeach()

if(unexpected OR missing)
  set(report "Exported symbols of ${LIBRARY} differ from ${EXPECTED}.")
  foreach(symbol IN LISTS unexpected)
    string(APPEND report "\n  exported but not expected: ${symbol}")
  endforeach()
  foreach(symbol IN LISTS missing)
    string(APPEND report "\n  expected but not exported: ${symbol}")
  endforeach()
  string(REPLACE ";" "\n" actual_text "${actual}")
  file(WRITE ${WORK_DIR}/exported_symbols.txt "${actual_text}\n")
  string(APPEND report "\nThe full exported list is in ${WORK_DIR}/exported_symbols.txt")
  message(FATAL_ERROR "${report}")
endif()
message(STATUS "Exported symbols match ${EXPECTED}")
