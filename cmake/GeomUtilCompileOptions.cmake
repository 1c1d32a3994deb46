# Compile options of this project's own targets (never imposed on consumers),
# and the definition both libraries share.

# Warnings on our own code; errors only when asked (CI sets GEOMUTIL_WERROR).
function(geomutil_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 $<$<BOOL:${GEOMUTIL_WERROR}>:/WX>)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic
      $<$<BOOL:${GEOMUTIL_WERROR}>:-Werror>)
  endif()
endfunction()

# Warnings, and the fixed summation orders: they must give the same bits on
# every build, so no fused multiply-add contraction inside the libraries'
# code, whatever the consumer uses.
function(geomutil_library_code_options target)
  geomutil_warnings(${target})
  # Runtime support shared by both libraries (Source/Runtime, not installed).
  target_include_directories(${target} PRIVATE $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/Source>)
  if(NOT MSVC)
    target_compile_options(${target} PRIVATE -ffp-contract=off)
  else()
    target_compile_options(${target} PRIVATE /fp:precise)
  endif()
endfunction()

# Adds one of the package's two libraries, installed in the GeomUtilTargets
# export set (when GEOMUTIL_INSTALL is on). The target name is prefixed so that a parent project may have
# targets of the same short name; users name it GeomUtil::<EXPORT_NAME>, in
# the build tree and installed, and the file is named after OUTPUT_NAME.
# Shared or static follows BUILD_SHARED_LIBS. The library compiles as C++20
# but asks only C++17 of its users; BUILDING_DEFINE marks its own sources
# (dllexport), and STATIC_DEFINE, given to users of a static build too,
# empties the export macros. EXPORTS is the linker version script.
function(geomutil_add_library target)
  cmake_parse_arguments(ARG "" "EXPORT_NAME;OUTPUT_NAME;BUILDING_DEFINE;STATIC_DEFINE;EXPORTS" "SOURCES" ${ARGN})
  add_library(${target} ${ARG_SOURCES})
  add_library(GeomUtil::${ARG_EXPORT_NAME} ALIAS ${target})
  set_target_properties(${target} PROPERTIES
    EXPORT_NAME ${ARG_EXPORT_NAME}
    OUTPUT_NAME ${ARG_OUTPUT_NAME}
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR})
  target_compile_features(${target} PUBLIC cxx_std_17 PRIVATE cxx_std_20)
  target_compile_definitions(${target} PRIVATE ${ARG_BUILDING_DEFINE})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "STATIC_LIBRARY")
    target_compile_definitions(${target} PUBLIC ${ARG_STATIC_DEFINE})
  endif()
  geomutil_library_code_options(${target})
  geomutil_export_list(${target} ${ARG_EXPORTS})
  if(GEOMUTIL_INSTALL)
    install(TARGETS ${target} EXPORT GeomUtilTargets
      LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
      ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
      RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endfunction()

# On ELF platforms a linker version script keeps the exported symbol set to
# the listed interface: hidden visibility alone still lets weak instances of
# templates (standard containers, inline lookups of the other library) out.
function(geomutil_export_list target script)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "SHARED_LIBRARY" AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
    target_link_options(${target} PRIVATE "LINKER:--version-script=${script}")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${script})
  endif()
endfunction()
