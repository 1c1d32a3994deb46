# Compile options shared by every target of this project (never by consumers).

# Warnings on our own code; errors only when asked (CI sets GEOMUTIL_WERROR).
function(geomutil_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 $<$<BOOL:${GEOMUTIL_WERROR}>:/WX>)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic
      $<$<BOOL:${GEOMUTIL_WERROR}>:-Werror>)
  endif()
endfunction()

# What both libraries share: the version and soname, C++20 inside but only
# C++17 asked of consumers, and the export macros made empty (for the library
# and its users) when it is built static.
#
# The fixed summation orders must give the same bits on every build: no fused
# multiply-add contraction inside the libraries, whatever the consumer uses.
function(geomutil_library_options target static_define)
  set_target_properties(${target} PROPERTIES
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR})
  target_compile_features(${target} PUBLIC cxx_std_17 PRIVATE cxx_std_20)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "STATIC_LIBRARY")
    target_compile_definitions(${target} PUBLIC ${static_define})
  endif()
  geomutil_warnings(${target})
  if(NOT MSVC)
    target_compile_options(${target} PRIVATE -ffp-contract=off)
  else()
    target_compile_options(${target} PRIVATE /fp:precise)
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
