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

# Each case: the program and its arguments (separated by blanks), "|", a text
# its standard output must hold.
set(cases
  "consumer.exe|node (1, 0, 0) in the rotor frame: (1, 1, 0)"
  "geomutil-demo.exe --cells 2000 --steps 1|all checks passed")
set(failed 0)
foreach(case IN LISTS cases)
  string(FIND "${case}" "|" bar)
  string(SUBSTRING "${case}" 0 ${bar} command)
  math(EXPR start "${bar} + 1")
  string(SUBSTRING "${case}" ${start} -1 expected)
  separate_arguments(command UNIX_COMMAND "${command}")
  list(POP_FRONT command program)
  execute_process(COMMAND ${EMULATOR} ${BIN}/${program} ${command}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REPLACE "\r" "" out "${out}")
  string(FIND "${out}" "${expected}" found)
  if(NOT status EQUAL 0 OR found EQUAL -1)
    message(SEND_ERROR "${program}: status ${status}, expected 0 and \"${expected}\"\nstdout:\n${out}\nstderr:\n${err}")
    set(failed 1)
  else()
    message(STATUS "${program}: ${expected}")
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "The installed programs do not run from the installed bin/ folder alone")
endif()
