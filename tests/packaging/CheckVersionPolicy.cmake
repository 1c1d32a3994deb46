# The package version file must answer as the soname promises: a request for
# any 0.x up to this release is compatible, a newer minor or another major is
# not. find_package reads the same file; this asks it directly.
#
# Inputs: VERSION_FILE (the generated GeomUtilConfigVersion.cmake), VERSION.
cmake_minimum_required(VERSION 3.25)

string(REGEX MATCH "^([0-9]+)\\.([0-9]+)" ignored "${VERSION}")
set(major ${CMAKE_MATCH_1})
set(minor ${CMAKE_MATCH_2})
math(EXPR next_minor "${minor} + 1")
math(EXPR next_major "${major} + 1")
# request|expected answer
set(cases "${major}.0|TRUE" "${major}.${minor}|TRUE" "${VERSION}|TRUE"
  "${major}.${next_minor}|FALSE" "${next_major}.0|FALSE")
if(major GREATER 0)
  math(EXPR previous_major "${major} - 1")
  list(APPEND cases "${previous_major}.0|FALSE")
endif()

set(failures "")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 request)
  list(GET case 1 expected)
  unset(PACKAGE_VERSION_COMPATIBLE)
  unset(PACKAGE_VERSION_UNSUITABLE)
  set(PACKAGE_FIND_VERSION ${request})
  string(REPLACE "." ";" parts "${request}")
  list(GET parts 0 PACKAGE_FIND_VERSION_MAJOR)
  list(GET parts 1 PACKAGE_FIND_VERSION_MINOR)
  set(PACKAGE_FIND_VERSION_COUNT 2)
  include(${VERSION_FILE})
  if(PACKAGE_VERSION_COMPATIBLE)
    set(answer TRUE)
  else()
    set(answer FALSE)
  endif()
  message(STATUS "find_package(GeomUtil ${request}) against ${VERSION}: compatible ${answer}")
  if(NOT answer STREQUAL expected)
    list(APPEND failures "${request} (expected ${expected})")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "The version file answers wrongly for: ${failures}")
endif()
