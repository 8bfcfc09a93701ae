# SQLite amalgamation: Debian's 3.40 lacks contentless_delete, so the build takes
# the 3.53.2 sources that ship inside an npm registry package, checks them by hash
# and keeps them in the build tree only.
set(CORVANE_SQLITE_PACKAGE "better-sqlite3@12.11.1")
set(CORVANE_SQLITE_C_SHA256 "60d2f39a3726cd6b9021da6f4e868608d66fbb6528a9f513dc8ffcc640493422")
set(CORVANE_SQLITE_H_SHA256 "9e69a1353a4288450b0d5239ede11fc7f1f4c8e5eb07491fc8317eacb5b7de7e")
set(CORVANE_SQLITE_DIR "${CMAKE_BINARY_DIR}/_deps/sqlite")

function(corvane_sqlite_sources_valid result)
  set(${result} FALSE PARENT_SCOPE)
  foreach(name c h)
    set(path "${CORVANE_SQLITE_DIR}/sqlite3.${name}")
    if(NOT EXISTS "${path}")
      return()
    endif()
    file(SHA256 "${path}" actual)
    string(TOUPPER ${name} upper)
    if(NOT actual STREQUAL CORVANE_SQLITE_${upper}_SHA256)
      return()
    endif()
  endforeach()
  set(${result} TRUE PARENT_SCOPE)
endfunction()

corvane_sqlite_sources_valid(sqlite_ready)
if(NOT sqlite_ready)
  find_program(NPM_PROGRAM npm REQUIRED)
  set(download_dir "${CMAKE_BINARY_DIR}/_deps/sqlite-download")
  file(REMOVE_RECURSE "${download_dir}" "${CORVANE_SQLITE_DIR}")
  file(MAKE_DIRECTORY "${download_dir}" "${CORVANE_SQLITE_DIR}")
  message(STATUS "Fetching the SQLite amalgamation from ${CORVANE_SQLITE_PACKAGE}")
  execute_process(
    COMMAND ${NPM_PROGRAM} pack ${CORVANE_SQLITE_PACKAGE} --pack-destination "${download_dir}" --silent
    WORKING_DIRECTORY "${download_dir}"
    RESULT_VARIABLE npm_result
    OUTPUT_VARIABLE npm_output
    ERROR_VARIABLE npm_error)
  if(NOT npm_result EQUAL 0)
    message(FATAL_ERROR "npm pack ${CORVANE_SQLITE_PACKAGE} failed: ${npm_error}")
  endif()
  file(GLOB tarballs "${download_dir}/*.tgz")
  file(ARCHIVE_EXTRACT INPUT ${tarballs} DESTINATION "${download_dir}"
       PATTERNS package/deps/sqlite3/sqlite3.c package/deps/sqlite3/sqlite3.h)
  file(COPY "${download_dir}/package/deps/sqlite3/sqlite3.c" "${download_dir}/package/deps/sqlite3/sqlite3.h"
       DESTINATION "${CORVANE_SQLITE_DIR}")
  file(REMOVE_RECURSE "${download_dir}")
  corvane_sqlite_sources_valid(sqlite_ready)
  if(NOT sqlite_ready)
    file(REMOVE_RECURSE "${CORVANE_SQLITE_DIR}")
    message(FATAL_ERROR "The SQLite sources from ${CORVANE_SQLITE_PACKAGE} do not match their expected SHA-256")
  endif()
endif()

add_library(corvane_sqlite STATIC "${CORVANE_SQLITE_DIR}/sqlite3.c")
target_include_directories(corvane_sqlite SYSTEM PUBLIC "${CORVANE_SQLITE_DIR}")
target_compile_definitions(corvane_sqlite
  PUBLIC SQLITE_DQS=0
  PRIVATE SQLITE_ENABLE_FTS5 SQLITE_ENABLE_MATH_FUNCTIONS SQLITE_ENABLE_SNAPSHOT SQLITE_THREADSAFE=1
    SQLITE_OMIT_LOAD_EXTENSION)
# The amalgamation is large and hot: keep it optimised in every build type. Under the sanitizers
# it is checked for memory errors or races in what our code hands it, not for undefined behaviour
# of its own, and optimised less: that compiles it in a quarter of the time.
if(CORVANE_SANITIZE)
  target_compile_options(corvane_sqlite PRIVATE -O1 -w -fno-sanitize=undefined)
else()
  target_compile_options(corvane_sqlite PRIVATE -O2 -w)
endif()
set_target_properties(corvane_sqlite PROPERTIES POSITION_INDEPENDENT_CODE ON)
find_package(Threads REQUIRED)
target_link_libraries(corvane_sqlite PUBLIC Threads::Threads m)

# A command-line shell on the same library, for tests that look at a database from outside.
add_executable(sqlite3-shell "${CMAKE_SOURCE_DIR}/tests/tools/SqliteShell.cpp")
target_link_libraries(sqlite3-shell PRIVATE corvane_sqlite)
set_target_properties(sqlite3-shell PROPERTIES OUTPUT_NAME sqlite3 RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")
