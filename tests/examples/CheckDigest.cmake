# Runs geomutil-demo and checks that it passes every check and prints the
# digest it is expected to: a changed bit of any frame variant changes it.
#   cmake -DDEMO=<geomutil-demo> [-DEMULATOR=<runner>] -DARGS=<arguments, ;-separated>
#         -DDIGEST=<16 hexadecimal digits> [-DPATHS=<path names, ;-separated>]
#         [-DQEMU=<qemu-aarch64 and its -L option> -DSVE_BITS=<vector lengths, ,-separated>] -P CheckDigest.cmake
#   cmake -DDEMO=<geomutil-demo> [-DEMULATOR=<runner>] -DGUIDE=<docs/guide.md> -P CheckDigest.cmake
# With GUIDE the arguments and the digest are the ones the guide quotes
# ("`geomutil-demo <arguments>`, digest `<digits>`", as tools/scaling-table
# writes them). With PATHS the demo runs once with each element-loop path
# forced by GEOMUTIL_SIMD, and every run must print the digest: the frame
# variants must not change by a single bit with the path, vector width or
# instruction set. A path this processor lacks is reported and left out.
# With QEMU the sve path also runs at each of SVE_BITS (QEMU's sve<bits>
# processor properties).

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
string(REPLACE ";" " " shown "${ARGS}")

set(compared "")

# One run, with `path` forced unless it is empty.
function(check_run label path)
  set(force "")
  if(path)
    set(force ${CMAKE_COMMAND} -E env GEOMUTIL_SIMD=${path})
  endif()
  execute_process(COMMAND ${force} ${ARGN} ${DEMO} ${ARGS}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(path AND err MATCHES "GeomUtil: GEOMUTIL_SIMD=[^\n]*")
    message(STATUS "${label}: not compared, ${CMAKE_MATCH_0}")
    return()
  endif()
  if(NOT status EQUAL 0 OR NOT out MATCHES "\nall checks passed\n")
    message(FATAL_ERROR "geomutil-demo ${shown} (${label}) failed (status ${status}):\n${out}\n${err}")
  endif()
  if(NOT out MATCHES "\ndigest: ([0-9a-f]+)\n")
    message(FATAL_ERROR "geomutil-demo ${shown} (${label}) printed no digest:\n${out}")
  endif()
  if(NOT CMAKE_MATCH_1 STREQUAL DIGEST)
    message(FATAL_ERROR "geomutil-demo ${shown} (${label}) prints digest ${CMAKE_MATCH_1}, not ${DIGEST} (${source}). "
      "If the frame variants were meant to change, update the small run's pin for this platform in tests/examples/CMakeLists.txt "
      "and rerun tools/scaling-table for the guide's; otherwise this path or processor computes other bits.")
  endif()
  message(STATUS "${label}: digest ${CMAKE_MATCH_1}")
  set(compared "${compared} ${label}" PARENT_SCOPE)
endfunction()

if(NOT DEFINED PATHS)
  check_run("automatic path" "" ${EMULATOR})
else()
  foreach(path IN LISTS PATHS)
    check_run(${path} ${path} ${EMULATOR})
  endforeach()
  list(FIND PATHS sve sve_index)
  if(DEFINED QEMU AND sve_index GREATER -1)
    string(REPLACE "," ";" SVE_BITS "${SVE_BITS}")
    foreach(bits IN LISTS SVE_BITS)
      check_run(sve-${bits}-bits sve ${QEMU} -cpu max,sve${bits}=on)
    endforeach()
  endif()
endif()
message(STATUS "digest ${DIGEST} from:${compared}")
