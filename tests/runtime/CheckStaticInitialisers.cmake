# Checks that a library registers no static constructors of its own: no
# object file of it has a static-initialisation function (a
# "_GLOBAL__sub_I_" symbol) or contributes to a constructor list (a .ctors
# or .init_array section), and neither has the linked library. For a DLL it
# also checks that the library has its DllMain and that DllMain's call to
# DisableThreadLibraryCalls is linked in.
#
#   cmake -DLIBRARY=<shared library> -DOBJECTS=<object files, "|"-separated>
#         -DNM=<nm> -DOBJDUMP=<objdump> [-DDLL=ON] [-DSECTIONS=OFF] -P CheckStaticInitialisers.cmake
# SECTIONS=OFF leaves out the section check, for sanitizer builds, whose
# instrumentation adds a module constructor to every object.

foreach(var LIBRARY OBJECTS NM OBJDUMP)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "CheckStaticInitialisers: ${var} is not set")
  endif()
endforeach()

string(REPLACE "|" ";" objects "${OBJECTS}")
if(NOT objects)
  message(FATAL_ERROR "no object files given for ${LIBRARY}")
endif()

set(faults "")
foreach(file IN LISTS objects LIBRARY)
  execute_process(COMMAND ${NM} ${file} OUTPUT_VARIABLE symbols ERROR_VARIABLE nm_error RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "nm failed on ${file}: ${nm_error}")
  endif()
  string(REGEX MATCHALL "_GLOBAL__sub_I_[^\n]*" found "${symbols}")
  foreach(symbol IN LISTS found)
    string(APPEND faults "\n  ${file}: static-initialisation function ${symbol}")
  endforeach()
  if(NOT file STREQUAL LIBRARY AND (NOT DEFINED SECTIONS OR SECTIONS))
    execute_process(COMMAND ${OBJDUMP} -h ${file} OUTPUT_VARIABLE sections RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "objdump failed on ${file}")
    endif()
    string(REGEX MATCHALL "[ \t]\\.(ctors|init_array)[^ \t\n]*" found "${sections}")
    foreach(section IN LISTS found)
      string(STRIP "${section}" section)
      string(APPEND faults "\n  ${file}: constructor list section ${section}")
    endforeach()
  endif()
endforeach()

if(DLL)
  execute_process(COMMAND ${NM} ${LIBRARY} OUTPUT_VARIABLE symbols)
  if(NOT symbols MATCHES "[ \t]T DllMain\n")
    string(APPEND faults "\n  ${LIBRARY}: no DllMain of its own")
  endif()
  execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY} OUTPUT_VARIABLE imports)
  if(NOT imports MATCHES "[ \t]DisableThreadLibraryCalls\n")
    string(APPEND faults "\n  ${LIBRARY}: does not import DisableThreadLibraryCalls")
  endif()
endif()

if(faults)
  message(FATAL_ERROR "${LIBRARY} registers static constructors or lacks its entry point:${faults}")
endif()
list(LENGTH objects count)
message(STATUS "${LIBRARY}: no static initialisers in ${count} object files")
