# Installs the parent project and checks that it installed its own program
# only: GeomUtil, as a subproject, has no install rules unless asked for
# (GEOMUTIL_INSTALL).
#
# Inputs: BINARY (the parent's build tree), PREFIX (an empty place to install to).
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BINARY} --prefix ${PREFIX} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install of the parent failed: ${result}")
endif()
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${PREFIX} ${PREFIX}/*)
if(NOT installed MATCHES "^bin/host(\\.exe)?$")
  message(FATAL_ERROR "the parent's install wrote more than its own program: ${installed}")
endif()
