# The installed package: CMake config files for find_package and pkg-config
# files, both relocatable (nothing in them names the install prefix). The
# files are made in the build tree either way; they are installed when
# GEOMUTIL_INSTALL is on.
include(CMakePackageConfigHelpers)

set(GEOMUTIL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/GeomUtil)
if(GEOMUTIL_INSTALL)
  install(EXPORT GeomUtilTargets NAMESPACE GeomUtil:: DESTINATION ${GEOMUTIL_CMAKE_DIR})
endif()
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/GeomUtilConfig.cmake.in
  ${PROJECT_BINARY_DIR}/GeomUtilConfig.cmake INSTALL_DESTINATION ${GEOMUTIL_CMAKE_DIR})
# The soname carries the major version only, so every 0.x release answers a
# request for any other 0.x (0.1...<1 included); 1.0 will be a new soname.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/GeomUtilConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
if(GEOMUTIL_INSTALL)
  install(FILES ${PROJECT_BINARY_DIR}/GeomUtilConfig.cmake
    ${PROJECT_BINARY_DIR}/GeomUtilConfigVersion.cmake DESTINATION ${GEOMUTIL_CMAKE_DIR})
endif()

# pkg-config: the prefix is found from the .pc file's own place, so the files
# stay right after `cmake --install --prefix X` and after the prefix is moved.
set(pkgconfig_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(IS_ABSOLUTE "${pkgconfig_dir}")
  set(GEOMUTIL_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  # One ".." per component of the pkgconfig directory (lib/pkgconfig: ../..).
  string(REGEX REPLACE "[^/]+" ".." up "${pkgconfig_dir}")
  set(GEOMUTIL_PC_PREFIX "\${pcfiledir}/${up}")
endif()
foreach(dir INCLUDEDIR LIBDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(GEOMUTIL_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(GEOMUTIL_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
# A static build needs its users to see the empty export macros.
set(GEOMUTIL_PC_CFLAGS "")
set(GEOMUTIL_KERNEL_PC_CFLAGS "")
get_target_property(type geomutil_geomutil TYPE)
if(type STREQUAL "STATIC_LIBRARY")
  set(GEOMUTIL_PC_CFLAGS " -DGEOMUTIL_STATIC")
  set(GEOMUTIL_KERNEL_PC_CFLAGS " -DGEOMUTIL_KERNEL_STATIC")
endif()
foreach(pc geomutil geomutil-kernel)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/${pc}.pc.in ${PROJECT_BINARY_DIR}/pkgconfig/${pc}.pc @ONLY)
  if(GEOMUTIL_INSTALL)
    install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/${pc}.pc DESTINATION ${pkgconfig_dir})
  endif()
endforeach()

if(GEOMUTIL_INSTALL)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/GeomUtil)
endif()
