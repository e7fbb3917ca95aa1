# Precompiled headers: each library and test program with enough sources
# parses the standard library, {fmt}, Qt and GoogleTest headers once instead
# of once per source file. The headers test with __has_include, so one list
# serves every target whatever its include path (a library without Qt
# Widgets never sees them).
option(NORV_PCH "Precompile the common third-party headers" ON)
set(NORV_PCH_MIN_SOURCES 4 CACHE STRING "Sources a target needs before it gets a precompiled header")

# norv_precompile_headers(<directory>) gives every library and program made
# in <directory> and below a precompiled header.
function(norv_precompile_headers dir)
  if(NOT NORV_PCH)
    return()
  endif()
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "STATIC_LIBRARY" AND NOT type STREQUAL "EXECUTABLE")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(LENGTH sources count)
    if(count LESS NORV_PCH_MIN_SOURCES)
      continue()
    endif()
    get_target_property(libraries ${target} LINK_LIBRARIES)
    if(libraries MATCHES "GTest::")
      set(header "${PROJECT_SOURCE_DIR}/cmake/pch/NorvTestPch.h")
    else()
      set(header "${PROJECT_SOURCE_DIR}/cmake/pch/NorvPch.h")
    endif()
    target_precompile_headers(${target} PRIVATE "${header}")
  endforeach()
  get_property(subdirectories DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    norv_precompile_headers("${subdirectory}")
  endforeach()
endfunction()
