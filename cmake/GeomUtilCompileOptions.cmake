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

# The fixed summation orders must give the same bits on every build: no fused
# multiply-add contraction inside the libraries, whatever the consumer uses.
function(geomutil_library_options target)
  geomutil_warnings(${target})
  # Runtime support shared by both libraries (Source/Runtime, not installed).
  target_include_directories(${target} PRIVATE $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/Source>)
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
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    target_link_options(${target} PRIVATE "LINKER:--version-script=${script}")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${script})
  endif()
endfunction()
