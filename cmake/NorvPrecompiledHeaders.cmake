# Precompiled headers: each of the programs' libraries with enough sources
# parses the standard library, {fmt} and Qt headers once instead of once per
# source file. The header tests with __has_include, so one list serves every
# library whatever its include path (a library without Qt Widgets never sees
# Qt). Test programs get none: their sources spend their time in code
# generation, and loading the header cost them more than it saved.
option(NORV_PCH "Precompile the common third-party headers" ON)
set(NORV_PCH_MIN_SOURCES 4 CACHE STRING "Sources a library needs before it gets a precompiled header")

# norv_precompile_headers(<directory>) gives every library made in
# <directory> and below a precompiled header.
function(norv_precompile_headers dir)
  if(NOT NORV_PCH)
    return()
  endif()
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "STATIC_LIBRARY")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(LENGTH sources count)
    if(count LESS NORV_PCH_MIN_SOURCES)
      continue()
    endif()
    target_precompile_headers(${target} PRIVATE "${PROJECT_SOURCE_DIR}/cmake/pch/NorvPch.h")
  endforeach()
  get_property(subdirectories DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    norv_precompile_headers("${subdirectory}")
  endforeach()
endfunction()
