# Runs geomutil-demo and checks that it passes every check and prints the
# digest it is expected to: a changed bit of any frame variant changes it.
#   cmake -DDEMO=<geomutil-demo> [-DEMULATOR=<runner>] -DARGS=<arguments, ;-separated>
#         -DDIGEST=<16 hexadecimal digits> -P CheckDigest.cmake
#   cmake -DDEMO=<geomutil-demo> [-DEMULATOR=<runner>] -DGUIDE=<docs/guide.md> -P CheckDigest.cmake
# With GUIDE the arguments and the digest are the ones the guide quotes
# ("`geomutil-demo <arguments>`, digest `<digits>`", as tools/scaling-table
# writes them).

if(DEFINED GUIDE)
  file(READ "${GUIDE}" guide)
  if(NOT guide MATCHES "`geomutil-demo ([^`]*)`,[ \r\n]+digest `([0-9a-f]+)`")
    message(FATAL_ERROR "${GUIDE} quotes no \"`geomutil-demo <arguments>`, digest `<digits>`\"")
  endif()
  set(DIGEST ${CMAKE_MATCH_2})
  separate_arguments(ARGS UNIX_COMMAND "${CMAKE_MATCH_1}")
  set(source "the digest ${GUIDE} quotes")
else()
  set(source "the digest pinned in tests/examples/CMakeLists.txt")
endif()

execute_process(COMMAND ${EMULATOR} ${DEMO} ${ARGS} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out MATCHES "\nall checks passed\n")
  message(FATAL_ERROR "geomutil-demo ${ARGS} failed (status ${status}):\n${out}\n${err}")
endif()
if(NOT out MATCHES "\ndigest: ([0-9a-f]+)\n")
  message(FATAL_ERROR "geomutil-demo ${ARGS} printed no digest:\n${out}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL DIGEST)
  string(REPLACE ";" " " shown "${ARGS}")
  message(FATAL_ERROR "geomutil-demo ${shown} prints digest ${CMAKE_MATCH_1}, not ${DIGEST} (${source}). "
    "If the frame variants were meant to change, update the small run's pin for this platform in tests/examples/CMakeLists.txt "
    "and rerun tools/scaling-table for the guide's.")
endif()
message(STATUS "digest ${DIGEST}")
