# Runs geomutil-demo once with each element-loop path forced by GEOMUTIL_SIMD
# and checks that every run passes its checks and prints the same digest,
# the one the x86-64 build prints (EXPECTED): the frame variants must not
# change by a single bit with the instruction set, vector width or path. A
# path this processor lacks is reported and left out, not compared.
#   cmake -DDEMO=<geomutil-demo> -DARGS=<arguments, ;-separated> -DPATHS=<path names, ;-separated>
#         -DEXPECTED=<16 hex digits> [-DEMULATOR=<command, ;-separated>]
#         [-DQEMU=<qemu-aarch64 and its -L option> -DSVE_BITS=<vector lengths, ,-separated>] -P CheckDigest.cmake
# With QEMU, the sve path is also run at each of SVE_BITS (QEMU's sve<bits>
# processor properties).

set(compared "")

function(check_run label path)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env GEOMUTIL_SIMD=${path} ${ARGN} ${DEMO} ${ARGS}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(err MATCHES "GeomUtil: GEOMUTIL_SIMD=[^\n]*")
    message(STATUS "${label}: not compared, ${CMAKE_MATCH_0}")
    return()
  endif()
  if(NOT status EQUAL 0 OR NOT out MATCHES "\nall checks passed\n")
    message(FATAL_ERROR "${label} run failed (status ${status}):\n${out}\n${err}")
  endif()
  if(NOT out MATCHES "\ndigest: ([0-9a-f]+)\n")
    message(FATAL_ERROR "${label} run printed no digest:\n${out}")
  endif()
  if(NOT CMAKE_MATCH_1 STREQUAL EXPECTED)
    message(FATAL_ERROR "${label} run printed digest ${CMAKE_MATCH_1}, the x86-64 build ${EXPECTED}. "
      "If the demo's mesh or flow changed on purpose, put the x86-64 build's new digest into "
      "tests/examples/CMakeLists.txt; otherwise this path or processor computes other bits.")
  endif()
  message(STATUS "${label}: digest ${CMAKE_MATCH_1}")
  set(compared "${compared} ${label}" PARENT_SCOPE)
endfunction()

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
message(STATUS "the same digest ${EXPECTED} from:${compared}")
