# Runs the installed consumer and demo from the installed bin/ folder in a
# fresh wine prefix with an empty WINEPATH, so every DLL they load has to come
# from that folder (or from the system): the test of a self-contained install.
#   cmake -DBIN=<prefix>/bin -DEMULATOR=<wine> -DWINE_PREFIX=<folder to create> -P RunInstalledAlone.cmake

foreach(var BIN EMULATOR WINE_PREFIX)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "RunInstalledAlone: ${var} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE ${WINE_PREFIX})
set(ENV{WINEPREFIX} ${WINE_PREFIX})
set(ENV{WINEPATH} "")
set(ENV{WINEDEBUG} "-all")
set(ENV{WINEDLLOVERRIDES} "mscoree,mshtml=")

# Runs BIN/<program> with the arguments after `expected`; its exit status must
# be 0 and its standard output must hold `expected`.
function(expect_runs_alone program expected)
  execute_process(COMMAND ${EMULATOR} ${BIN}/${program} ${ARGN}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REPLACE "\r" "" out "${out}")
  string(FIND "${out}" "${expected}" found)
  if(NOT status EQUAL 0 OR found EQUAL -1)
    message(SEND_ERROR "${program}: status ${status}, expected 0 and \"${expected}\"\nstdout:\n${out}\nstderr:\n${err}")
  else()
    message(STATUS "${program}: ${expected}")
  endif()
endfunction()

expect_runs_alone(consumer.exe "node (1, 0, 0) in the rotor frame: (1, 1, 0)")
expect_runs_alone(geomutil-demo.exe "all checks passed" --cells 2000 --steps 1)
