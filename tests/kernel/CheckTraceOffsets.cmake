# Runs a program linked without -rdynamic and checks that the stack trace of
# its database error locates the program's own frame as [module+0xoffset],
# an offset that addr2line turns into the function's name.
#
# Inputs: PROGRAM (built with debug information), ADDR2LINE, and EMULATOR
# (the command that runs the target's programs, ;-separated) when
# cross-compiling.
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${EMULATOR} ${PROGRAM} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE error)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} failed (${result}):\n${output}\n${error}")
endif()
get_filename_component(module ${PROGRAM} NAME)
string(REGEX MATCH "\\[${module}\\+0x([0-9a-f]+)\\]" frame "${output}")
if(NOT frame)
  message(FATAL_ERROR "no line [${module}+0x...] in the trace:\n${output}")
endif()
execute_process(COMMAND ${ADDR2LINE} -f -C -i -e ${PROGRAM} 0x${CMAKE_MATCH_1}
  RESULT_VARIABLE result OUTPUT_VARIABLE located ERROR_VARIABLE error)
if(NOT result EQUAL 0 OR NOT located MATCHES "hostReader")
  message(FATAL_ERROR "addr2line does not place ${frame} in hostReader:\n${located}\n${error}\nthe trace:\n${output}")
endif()
message(STATUS "${frame}: ${located}")
