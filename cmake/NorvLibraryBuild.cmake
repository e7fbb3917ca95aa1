# Unity builds: a library's sources are compiled in batches, one translation
# unit each, so the headers are parsed, and the code they instantiate is made
# and instrumented, once per batch instead of once per file. (Precompiled
# headers on top of the batches cost more to make and load than they saved.)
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
# and below a batched build.
function(norv_tune_libraries dir)
  if(NOT NORV_UNITY_LIBRARIES)
    return()
  endif()
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${NORV_UNITY_LIBRARY_BATCH})
      norv_unity_warnings(${target})
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    norv_tune_libraries("${subdirectory}")
  endforeach()
endfunction()
