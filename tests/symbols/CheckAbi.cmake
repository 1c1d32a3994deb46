# Compares the binary interface of the shared libraries with the checked-in
# baseline (tests/symbols/*.abi), with libabigail's abidw and abidiff.
#
# The interface is what the debug information says of the exported
# functions and variables and of every type they reach (sizes, member
# offsets, virtual tables, parameters), as far as it is declared in the
# public headers. An addition (a new function, variable or class) passes;
# anything else, a removed or changed one included, fails.
#
# Inputs: LIBRARIES and BASELINES (in the same order), HEADERS (the header
# folders), each separated by "|" or ";", ABIDW, ABIDIFF, WORK_DIR, and for
# tools/update-abi-baseline UPDATE (write the baselines) and BREAKING (also
# when the interface changed incompatibly).
cmake_minimum_required(VERSION 3.25)

foreach(var LIBRARIES BASELINES HEADERS ABIDW ABIDIFF WORK_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "CheckAbi: ${var} is not set")
  endif()
endforeach()
foreach(var LIBRARIES BASELINES HEADERS)
  string(REPLACE "|" ";" ${var} "${${var}}")
endforeach()

# No paths of this machine in the files, and type ids by hash: a baseline
# made elsewhere compares equal, and a regenerated one differs only where
# the interface does.
set(abidw_options --no-corpus-path --no-comp-dir-path --no-show-locs --drop-private-types
  --exported-interfaces-only --type-id-style hash)
foreach(dir IN LISTS HEADERS)
  list(APPEND abidw_options --headers-dir ${dir})
endforeach()

file(MAKE_DIRECTORY ${WORK_DIR})
set(failed "")
foreach(library baseline IN ZIP_LISTS LIBRARIES BASELINES)
  get_filename_component(name ${baseline} NAME)
  set(current ${WORK_DIR}/${name})
  execute_process(COMMAND ${ABIDW} ${abidw_options} --out-file ${current} ${library}
    RESULT_VARIABLE result ERROR_VARIABLE error)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "abidw failed on ${library} (${result}): ${error}")
  endif()
  if(NOT EXISTS ${baseline})
    if(UPDATE)
      file(COPY_FILE ${current} ${baseline})
      message(STATUS "${baseline}: written (no baseline before)")
      continue()
    endif()
    message(FATAL_ERROR "no baseline ${baseline}: run tools/update-abi-baseline")
  endif()
  # Added functions and variables are not reported: only what an existing
  # host could notice makes abidiff return non-zero.
  execute_process(COMMAND ${ABIDIFF} --no-added-syms ${baseline} ${current}
    RESULT_VARIABLE result OUTPUT_VARIABLE report ERROR_VARIABLE error)
  if(UPDATE)
    execute_process(COMMAND ${ABIDIFF} ${baseline} ${current} OUTPUT_VARIABLE changes)
    if(NOT result EQUAL 0 AND NOT BREAKING)
      message(SEND_ERROR "${baseline} kept: the interface changed incompatibly:\n${report}${error}\n"
        "Such a change needs a new major version (and soname); to record it anyway, run "
        "tools/update-abi-baseline --breaking.")
      continue()
    endif()
    file(COPY_FILE ${current} ${baseline})
    if(changes STREQUAL "")
      message(STATUS "${baseline}: unchanged")
    else()
      message(STATUS "${baseline}: written; the changes it records:\n${changes}")
    endif()
  elseif(NOT result EQUAL 0)
    string(APPEND failed "\n${library} against ${baseline} (abidiff ${result}):\n${report}${error}")
  endif()
endforeach()

if(failed)
  message(FATAL_ERROR "The binary interface changed beyond additions:${failed}\n"
    "Keep the existing interface as it is and add beside it; a change that is meant needs a new major "
    "version (README, \"Versions and compatibility\"), then tools/update-abi-baseline --breaking.")
endif()
