# Precompiled headers: each of the programs' libraries with enough sources
# parses the standard library, {fmt} and Qt headers once instead of once per
# source file. The header tests with __has_include, so one list serves every
# library whatever its include path (a library without Qt Widgets never sees
# Qt). Test programs get none: their sources spend their time in code
# generation, and loading the header cost them more than it saved.
#
# Unity builds: a library's sources are compiled in batches, one translation
# unit each, so the code that headers instantiate is made and instrumented
# once per batch instead of once per file.
option(NORV_PCH "Precompile the common third-party headers" ON)
set(NORV_PCH_MIN_SOURCES 4 CACHE STRING "Sources a library needs before it gets a precompiled header")
option(NORV_UNITY_LIBRARIES "Compile the libraries' sources in batches" ON)
set(NORV_UNITY_LIBRARY_BATCH 8 CACHE STRING "Library sources compiled together in one batch")

# g++ takes every source of a batch for a header and warns of types with
# internal linkage inside others (coroutine frames, fixtures); in a source
# file they are sound.
function(norv_unity_warnings target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# norv_tune_libraries(<directory>) gives every library made in <directory>
# and below a precompiled header and a batched build.
function(norv_tune_libraries dir)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "STATIC_LIBRARY")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(LENGTH sources count)
    if(NORV_UNITY_LIBRARIES)
      set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${NORV_UNITY_LIBRARY_BATCH})
      norv_unity_warnings(${target})
    endif()
    if(NORV_PCH AND NOT count LESS NORV_PCH_MIN_SOURCES)
      target_precompile_headers(${target} PRIVATE "${PROJECT_SOURCE_DIR}/cmake/pch/NorvPch.h")
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    norv_tune_libraries("${subdirectory}")
  endforeach()
endfunction()
