# Fails when a host program links a C++ library directly: the hosts of the
# C interface must need nothing of the C++ ABI (on Windows: none of the C++
# runtime's DLLs, GeomUtil.dll or GeomUtilKernel.dll; on ELF: libstdc++,
# libGeomUtil or libGeomUtilKernel), only the C interface's library.
#   cmake -DOBJDUMP=<objdump> -DPROGRAM=<file> -P CheckImports.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE dump RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "objdump failed on ${PROGRAM}")
endif()
string(REGEX MATCHALL "(DLL Name: |NEEDED +)[^\n]+" imports "${dump}")
set(found_c FALSE)
foreach(entry IN LISTS imports)
  string(REGEX REPLACE "^(DLL Name: |NEEDED +)" "" library "${entry}")
  if(library MATCHES "^(libstdc\\+\\+|GeomUtil\\.dll|GeomUtilKernel\\.dll|libGeomUtil\\.so|libGeomUtilKernel\\.so)")
    message(FATAL_ERROR "${PROGRAM} links ${library}, a library of the C++ ABI")
  endif()
  if(library MATCHES "^(GeomUtilC\\.dll|libGeomUtilC\\.so)")
    set(found_c TRUE)
  endif()
endforeach()
if(NOT found_c)
  message(FATAL_ERROR "${PROGRAM} does not link the C interface's library:\n${imports}")
endif()
message(STATUS "${PROGRAM} needs only the C interface: ${imports}")
