# The C interface's version is written in four places that must agree: the
# header's GU_INTERFACE_VERSION_MAJOR and _MINOR, the library's version in
# GeomUtil/capi/CMakeLists.txt (major.minor.patch, soname the major), the
# newest version node of the ELF version script, and the newest section of
# the exported-symbol list. A release that adds calls in a new node without
# raising the minor version (or the other way round) fails here.
#
# Inputs: SOURCE (the source tree).
cmake_minimum_required(VERSION 3.25)
if(NOT DEFINED SOURCE)
  message(FATAL_ERROR "CheckCInterfaceVersion: SOURCE is not set")
endif()

file(READ ${SOURCE}/GeomUtil/capi/include/GeomUtil/geomutil_c.h header)
if(NOT header MATCHES "#define GU_INTERFACE_VERSION_MAJOR ([0-9]+)")
  message(FATAL_ERROR "geomutil_c.h defines no GU_INTERFACE_VERSION_MAJOR")
endif()
set(major ${CMAKE_MATCH_1})
if(NOT header MATCHES "#define GU_INTERFACE_VERSION_MINOR ([0-9]+)")
  message(FATAL_ERROR "geomutil_c.h defines no GU_INTERFACE_VERSION_MINOR")
endif()
set(minor ${CMAKE_MATCH_1})
set(version ${major}.${minor})

file(READ ${SOURCE}/GeomUtil/capi/CMakeLists.txt lists)
if(NOT lists MATCHES "set\\(GEOMUTIL_C_VERSION ([0-9]+)\\.([0-9]+)\\.[0-9]+\\)")
  message(FATAL_ERROR "GeomUtil/capi/CMakeLists.txt sets no GEOMUTIL_C_VERSION")
endif()
if(NOT "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}" STREQUAL version)
  message(FATAL_ERROR "libGeomUtilC is version ${CMAKE_MATCH_1}.${CMAKE_MATCH_2}, its header ${version}")
endif()
if(NOT lists MATCHES "SOVERSION ${major}\\)")
  message(FATAL_ERROR "libGeomUtilC's SOVERSION is not the interface's major version ${major}")
endif()

# The newest node is the last one defined; each later one inherits the one
# before, and every minor version in between has one.
file(READ ${SOURCE}/GeomUtil/capi/GeomUtilC.exports script)
string(REGEX MATCHALL "\nGEOMUTIL_C_[0-9]+\\.[0-9]+ {" nodes "${script}")
string(REGEX REPLACE "\nGEOMUTIL_C_([0-9.]+) {" "\\1" nodes "${nodes}")
set(expected_nodes "")
foreach(m RANGE 0 ${minor})
  list(APPEND expected_nodes ${major}.${m})
endforeach()
if(NOT nodes STREQUAL expected_nodes)
  message(FATAL_ERROR "GeomUtilC.exports defines the version nodes ${nodes}, the header's ${version} asks for ${expected_nodes}")
endif()
foreach(m RANGE 1 ${minor})
  math(EXPR before "${m} - 1")
  if(NOT script MATCHES "} GEOMUTIL_C_${major}\\.${before};")
    message(FATAL_ERROR "GeomUtilC.exports: GEOMUTIL_C_${major}.${m} does not inherit GEOMUTIL_C_${major}.${before}")
  endif()
endforeach()

file(STRINGS ${SOURCE}/tests/symbols/GeomUtilC.symbols sections REGEX "^# GEOMUTIL_C_[0-9.]+$")
list(GET sections -1 newest)
if(NOT newest STREQUAL "# GEOMUTIL_C_${version}")
  message(FATAL_ERROR "GeomUtilC.symbols' newest section is \"${newest}\", the header's version ${version}")
endif()
message(STATUS "The C interface is version ${version} in the header, the library, the version script and the symbol list")
