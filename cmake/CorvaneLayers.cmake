# Each core folder is one static library, a layer. A layer sees only its own headers and those of
# the layers it links: its public include path is a folder in the build tree that holds a link to
# each header directly in its source folder, so "Storage/MailStore.h" is found only by code that
# links CorvaneStorage, and an include against the layer order fails with "No such file or
# directory". A layer may link only layers defined before it; core/CMakeLists.txt adds them
# bottom-up, so an upward link fails at configure time.
#
#   corvane_add_layer(<target> <folder under core/> [PUBLIC <dependencies>...] [PRIVATE <dependencies>...])

# A layer's or a test program's files are compiled a few at a time as one unit, so the headers and
# templates they share are read and instantiated once per batch rather than once per file: most of
# a build from scratch is that. Names with internal linkage therefore have to differ between the
# files of a target.
#
# The batches are written here rather than by CMake's UNITY_BUILD, whose files include their
# sources by absolute path: a clone of the tree in another folder, as CI builds, would hash every
# batch anew and miss the compiler cache. Ours include them by their path from the batch, the same
# text in every clone. They are written once every target has its sources, at the end of the
# configure.

function(corvane_unity_build target)
  # A deferred call expands its arguments when it runs: the target's name is put in now.
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL corvane_write_unity_batches [[${target}]])")
endfunction()

function(corvane_write_unity_batches target)
  set(batch_size 16)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_folder ${target} SOURCE_DIR)
  get_target_property(binary_folder ${target} BINARY_DIR)
  set(batch_folder "${binary_folder}/batches/${target}")
  set(batched "")
  set(batches "")
  set(content "")
  set(in_batch 0)
  foreach(source IN LISTS sources)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${source_folder}" OUTPUT_VARIABLE path)
    # Only the tree's own C++ files: generated ones (Qt's) are compiled on their own.
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${path}" NORMALIZE in_tree)
    cmake_path(IS_PREFIX PROJECT_BINARY_DIR "${path}" NORMALIZE in_build)
    if(NOT path MATCHES "\\.cpp$" OR NOT in_tree OR in_build)
      continue()
    endif()
    file(RELATIVE_PATH relative "${batch_folder}" "${path}")
    string(APPEND content "#include \"${relative}\"\n")
    list(APPEND batched "${path}")
    math(EXPR in_batch "${in_batch} + 1")
    if(in_batch EQUAL batch_size)
      corvane_write_unity_batch(batches "${batch_folder}" "${content}")
      set(content "")
      set(in_batch 0)
    endif()
  endforeach()
  if(in_batch GREATER 0)
    corvane_write_unity_batch(batches "${batch_folder}" "${content}")
  endif()
  if(NOT batches)
    return()
  endif()
  # The members stay sources of the target, for the include checks and editors, and are compiled
  # only through their batch.
  set_source_files_properties(${batched} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
  target_sources(${target} PRIVATE ${batches})
  set_source_files_properties(${batches} TARGET_DIRECTORY ${target} PROPERTIES SKIP_AUTOGEN ON)
endfunction()

# Writes one batch, only when its text changed, so a new configure rebuilds nothing.
function(corvane_write_unity_batch list_variable folder content)
  list(LENGTH ${list_variable} index)
  set(file "${folder}/unity_${index}.cpp")
  file(CONFIGURE OUTPUT "${file}" CONTENT "${content}" @ONLY)
  list(APPEND ${list_variable} "${file}")
  set(${list_variable} "${${list_variable}}" PARENT_SCOPE)
endfunction()

set(CORVANE_LAYER_CHECK "${CMAKE_CURRENT_LIST_DIR}/CheckLayerIncludes.cmake")

function(corvane_add_layer target folder)
  cmake_parse_arguments(PARSE_ARGV 2 LAYER "" "" "PUBLIC;PRIVATE")
  foreach(dependency IN LISTS LAYER_PUBLIC LAYER_PRIVATE)
    if(dependency MATCHES "^Corvane" AND NOT TARGET "${dependency}")
      message(FATAL_ERROR "${target} links ${dependency}, which is not a layer below it: "
        "a layer may only link layers that core/CMakeLists.txt adds before it.")
    endif()
  endforeach()

  set(source_folder "${PROJECT_SOURCE_DIR}/core/${folder}")
  set(include_root "${CMAKE_BINARY_DIR}/layers/${target}")
  # Rebuilt at every configure, so a removed header does not linger; the glob re-runs the
  # configure when a header is added or removed.
  file(REMOVE_RECURSE "${include_root}")
  file(MAKE_DIRECTORY "${include_root}/${folder}")
  file(GLOB headers CONFIGURE_DEPENDS "${source_folder}/*.h")
  foreach(header IN LISTS headers)
    get_filename_component(name "${header}" NAME)
    file(CREATE_LINK "${header}" "${include_root}/${folder}/${name}" SYMBOLIC)
  endforeach()

  add_library(${target} STATIC)
  corvane_unity_build(${target})
  target_include_directories(${target} PUBLIC "${include_root}")
  target_link_libraries(${target} PUBLIC ${LAYER_PUBLIC} PRIVATE ${LAYER_PRIVATE})

  # A quoted include is looked up beside the including file before the include path, which
  # would reach headers of other folders without linking them ("IMAP/X.h" from Providers,
  # "../X.h" anywhere). Checked at build time, so an edit is checked before it compiles.
  file(GLOB files CONFIGURE_DEPENDS "${source_folder}/*.h" "${source_folder}/*.cpp")
  set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${target}-includes.stamp")
  add_custom_command(OUTPUT "${stamp}"
    COMMAND "${CMAKE_COMMAND}" "-DFOLDER=${source_folder}" "-DSTAMP=${stamp}" -P "${CORVANE_LAYER_CHECK}"
    DEPENDS ${files} "${CORVANE_LAYER_CHECK}"
    COMMENT "Checking the includes of ${folder}"
    VERBATIM)
  add_custom_target(${target}-includes DEPENDS "${stamp}")
  add_dependencies(${target} ${target}-includes)
endfunction()

# The application's two layers work the same way over a folder of app/ and its subfolders:
# "App/Accounts/X.h" is found only by code that links the library built from app/App.
#
#   corvane_add_app_layer(<target> <folder under app/>)
function(corvane_add_app_layer target folder)
  set(source_folder "${PROJECT_SOURCE_DIR}/app/${folder}")
  set(include_root "${CMAKE_BINARY_DIR}/layers/${target}")
  file(REMOVE_RECURSE "${include_root}")
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE "${source_folder}" "${source_folder}/*.h")
  foreach(header IN LISTS headers)
    get_filename_component(subfolder "${include_root}/${folder}/${header}" DIRECTORY)
    file(MAKE_DIRECTORY "${subfolder}")
    file(CREATE_LINK "${source_folder}/${header}" "${include_root}/${folder}/${header}" SYMBOLIC)
  endforeach()

  add_library(${target} STATIC)
  corvane_unity_build(${target})
  target_include_directories(${target} PUBLIC "${include_root}")

  file(GLOB_RECURSE files CONFIGURE_DEPENDS "${source_folder}/*.h" "${source_folder}/*.cpp")
  set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${target}-includes.stamp")
  add_custom_command(OUTPUT "${stamp}"
    COMMAND "${CMAKE_COMMAND}" "-DFOLDER=${source_folder}" -DRECURSE=ON "-DSTAMP=${stamp}" -P "${CORVANE_LAYER_CHECK}"
    DEPENDS ${files} "${CORVANE_LAYER_CHECK}"
    COMMENT "Checking the includes of app/${folder}"
    VERBATIM)
  add_custom_target(${target}-includes DEPENDS "${stamp}")
  add_dependencies(${target} ${target}-includes)
endfunction()
