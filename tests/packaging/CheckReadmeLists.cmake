# The README's hand-install lines must name exactly the packages that
# tools/install-deps installs for each of its two commands.
#
# Inputs: INSTALL_DEPS (the script), README.
cmake_minimum_required(VERSION 3.25)

file(READ ${README} readme)
foreach(profile demo test)
  execute_process(COMMAND ${INSTALL_DEPS} --list ${profile}
    OUTPUT_VARIABLE packages OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${INSTALL_DEPS} --list ${profile} failed")
  endif()
  string(FIND "${readme}" "(${profile}): `apt-get install ${packages}`" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${README} does not say \"(${profile}): `apt-get install ${packages}`\"")
  endif()
  message(STATUS "${profile}: ${packages}")
endforeach()
