# Google Highway, header-only, for the vectorised element loops.
#
# geomutil_highway_headers(<target> <found-variable>) puts a build-local folder
# holding only a link to Highway's hwy/ headers on <target>'s include path, so
# a cross build (MinGW) never sees the rest of the build host's /usr/include.
# <found-variable> is set to TRUE in the caller's scope when the headers exist.
# Set GEOMUTIL_HWY_INCLUDE_DIR to the folder that contains hwy/ to choose them.
function(geomutil_highway_headers target found)
  # The headers are the same for every target, so a cross build takes the
  # build host's: its search would otherwise stay inside the target's root.
  set(hostHeaders)
  if(CMAKE_CROSSCOMPILING)
    set(hostHeaders PATHS /usr/include /usr/local/include NO_CMAKE_FIND_ROOT_PATH)
  endif()
  find_path(GEOMUTIL_HWY_INCLUDE_DIR hwy/highway.h ${hostHeaders}
    DOC "Folder holding Highway's hwy/ headers (header-only use)")
  if(NOT GEOMUTIL_HWY_INCLUDE_DIR)
    set(${found} FALSE PARENT_SCOPE)
    return()
  endif()
  set(folder ${CMAKE_BINARY_DIR}/highway-include)
  file(MAKE_DIRECTORY ${folder})
  if(NOT EXISTS ${folder}/hwy)
    file(CREATE_LINK ${GEOMUTIL_HWY_INCLUDE_DIR}/hwy ${folder}/hwy SYMBOLIC COPY_ON_ERROR)
  endif()
  target_include_directories(${target} SYSTEM PRIVATE ${folder})
  set(${found} TRUE PARENT_SCOPE)
endfunction()
