# Windows finds a program's DLLs beside it (not through a search path), so a
# MinGW build keeps every program and DLL in one folder of the build tree,
# with the MinGW runtime DLLs copied in, and installs those runtime DLLs next
# to its own: the installed bin/ folder is then all a host needs.
#
# The runtime stays a DLL shared by both libraries and the host rather than
# a static copy in each: one C++ runtime per process means one std::cout,
# one set of locale facets and one exception-handling state across the
# library boundaries.
# Windows names: GeomUtil.dll and GeomUtilKernel.dll (import libraries keep
# the lib prefix, libGeomUtil.dll.a, where the MinGW linker looks first).
set(CMAKE_SHARED_LIBRARY_PREFIX "")
if(NOT CMAKE_RUNTIME_OUTPUT_DIRECTORY)
  set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
endif()

set(GEOMUTIL_RUNTIME_DLLS "")
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
    message(FATAL_ERROR "The MinGW runtime DLL ${dll} was not found by ${CMAKE_CXX_COMPILER}")
  endif()
  list(APPEND GEOMUTIL_RUNTIME_DLLS ${path})
endforeach()
file(COPY ${GEOMUTIL_RUNTIME_DLLS} DESTINATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
if(GEOMUTIL_INSTALL)
  install(FILES ${GEOMUTIL_RUNTIME_DLLS} DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
