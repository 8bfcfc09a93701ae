# ccache, keyed so that every clone of the tree shares one cache: CI builds a fresh clone in a
# new folder each run. Paths under the source folder are hashed relative to it (base_dir), the
# working folder is left out of the hash (hash_dir), and debug information names the source
# folder as "." so an object taken from another clone's build stays correct. In depend mode a
# miss is compiled at once and keyed by the compiler's list of included files, instead of being
# preprocessed first to look for it again under the preprocessed text: a tenth of each miss.
# The cache lives where ccache keeps it by default: $CCACHE_DIR, else ~/.cache/ccache.
find_program(CCACHE_PROGRAM ccache)
if(NOT CCACHE_PROGRAM)
  return()
endif()

set(launcher "${CMAKE_COMMAND}" -E env
  "CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}" CCACHE_NOHASHDIR=1 CCACHE_DEPEND=1 CCACHE_MAXSIZE=10G CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
  "${CCACHE_PROGRAM}")
set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
add_compile_options("-fdebug-prefix-map=${CMAKE_SOURCE_DIR}=.")
