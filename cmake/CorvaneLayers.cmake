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
function(corvane_unity_build target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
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
