# Fails when the API reference leaves out part of the interface: an
# installed header without a file page (its banner must be a "/// @file"
# block), or an exported function, variable or class of either library with
# no entry. Every symbol of the export lists (tests/symbols/*.symbols) must
# be a member of its class, namespace or (for global functions) header in
# Doxygen's index; type information and vtables need their class, and so do
# constructors, destructors and assignments (the compiler may declare them
# implicitly). Doxygen itself warns about an entry without documentation.
#
# Inputs: INDEX (Doxygen's xml/index.xml), SYMBOL_LISTS and HEADERS (";"
# separated), SKIP (names exported for the tests only, from headers that are
# not installed).
cmake_minimum_required(VERSION 3.25)

set(missing "")
foreach(header IN LISTS HEADERS)
  file(STRINGS ${header} first LIMIT_COUNT 1)
  if(NOT first STREQUAL "/// @file")
    string(APPEND missing "\n  ${header}    (its first line must be \"/// @file\", the banner a documentation block)")
  endif()
endforeach()

# Doxygen's index: "<compound>" for every compound, "<compound>::<member>"
# for every member, global functions under "::<member>".
file(STRINGS ${INDEX} lines REGEX "<(compound|member) ")
set(known "\n")
set(compound "")
foreach(line IN LISTS lines)
  string(REPLACE "&lt;" "<" line "${line}")
  string(REPLACE "&gt;" ">" line "${line}")
  string(REPLACE "&amp;" "&" line "${line}")
  if(line MATCHES "<compound [^>]*kind=\"([a-z]+)\"><name>([^<]*)</name>")
    set(kind ${CMAKE_MATCH_1})
    # A specialisation "TypeName< int >" counts for its template.
    string(REGEX REPLACE "< .*$" "" compound "${CMAKE_MATCH_2}")
    string(APPEND known "${compound}\n")
  elseif(line MATCHES "<member [^>]*kind=\"([a-z]+)\"><name>([^<]*)</name>")
    string(REGEX REPLACE "< .*$" "" member "${CMAKE_MATCH_2}")
    if(kind STREQUAL "file")
      string(APPEND known "::${member}\n")
    else()
      string(APPEND known "${compound}::${member}\n")
    endif()
  endif()
endforeach()

# Removes every template argument list (the symbols hold no operator< or <<).
function(without_template_arguments text out)
  set(previous "")
  while(NOT text STREQUAL previous)
    set(previous "${text}")
    string(REGEX REPLACE "<[^<>]*>" "" text "${text}")
  endwhile()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

foreach(list IN LISTS SYMBOL_LISTS)
  file(STRINGS ${list} symbols)
  foreach(symbol IN LISTS symbols)
    if(symbol MATCHES "^#" OR symbol STREQUAL "")
      continue()
    endif()
    set(shown "${symbol}")
    # "regex: void f<double>\(.*\)": the function f.
    if(symbol MATCHES "^regex: (.*)$")
      string(REPLACE "\\" "" symbol "${CMAKE_MATCH_1}")
    endif()
    without_template_arguments("${symbol}" symbol)
    string(REPLACE "[abi:cxx11]" "" symbol "${symbol}")
    string(REPLACE "operator()" "operator<call>" symbol "${symbol}")
    if(symbol MATCHES "^(typeinfo name|typeinfo|vtable) for (.*)$")
      set(wanted "${CMAKE_MATCH_2}")
    else()
      # The name is what comes before the parameter list, after the return type.
      string(REGEX REPLACE "\\(.*$" "" name "${symbol}")
      string(REGEX REPLACE "^.* " "" name "${name}")
      string(REPLACE "operator<call>" "operator()" name "${name}")
      if(name MATCHES "^(.*)::([^:]+)$")
        set(scope "${CMAKE_MATCH_1}")
        set(member "${CMAKE_MATCH_2}")
      else()
        set(scope "")
        set(member "${name}")
      endif()
      get_filename_component(last "${scope}" NAME)
      string(REGEX REPLACE "^.*::" "" last "${scope}")
      if(member STREQUAL last OR member STREQUAL "~${last}" OR member MATCHES "^operator=$")
        set(wanted "${scope}")
      else()
        set(wanted "${scope}::${member}")
      endif()
      if(name IN_LIST SKIP)
        continue()
      endif()
    endif()
    string(FIND "${known}" "\n${wanted}\n" at)
    if(at EQUAL -1)
      string(APPEND missing "\n  ${wanted}    (exported as ${shown})")
    endif()
  endforeach()
endforeach()

if(missing)
  message(FATAL_ERROR "Not in the API reference (document them in an installed header):${missing}")
endif()
message(STATUS "API reference: every installed header has its page, every exported function, variable and class an entry")
