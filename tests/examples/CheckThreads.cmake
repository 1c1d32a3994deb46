# Runs geomutil-demo with each thread count and checks that every run passes
# its checks and prints one and the same digest: splitting a recompute over
# threads changes no bit of any frame variant.
#   cmake -DDEMO=<geomutil-demo> [-DEMULATOR=<runner>] -DARGS=<arguments, ;-separated>
#         -DTHREADS=<counts, ;-separated> -P CheckThreads.cmake

set(first "")
foreach(threads IN LISTS THREADS)
  execute_process(COMMAND ${EMULATOR} ${DEMO} ${ARGS} --threads ${threads}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REPLACE "\r" "" out "${out}")
  if(NOT status EQUAL 0 OR NOT out MATCHES "\nall checks passed\n")
    message(FATAL_ERROR "geomutil-demo ${ARGS} --threads ${threads} failed (status ${status}):\n${out}\n${err}")
  endif()
  if(NOT out MATCHES "\ndigest: ([0-9a-f]+)\n")
    message(FATAL_ERROR "geomutil-demo --threads ${threads} printed no digest:\n${out}")
  endif()
  message(STATUS "--threads ${threads}: digest ${CMAKE_MATCH_1}")
  if(first STREQUAL "")
    set(first ${CMAKE_MATCH_1})
    set(firstThreads ${threads})
  elseif(NOT CMAKE_MATCH_1 STREQUAL first)
    message(FATAL_ERROR "--threads ${threads} gives digest ${CMAKE_MATCH_1}, --threads ${firstThreads} ${first}")
  endif()
endforeach()
