# cmake -DFOLDER=<folder> [-DRECURSE=ON] -DSTAMP=<file> -P CheckLayerIncludes.cmake
# Fails when a file of the folder (and, with RECURSE, of its subfolders) includes a header through
# a path relative to its own folder, which bypasses the layers' include paths; touches STAMP
# otherwise.
if(RECURSE)
  file(GLOB_RECURSE files "${FOLDER}/*.h" "${FOLDER}/*.cpp")
else()
  file(GLOB files "${FOLDER}/*.h" "${FOLDER}/*.cpp")
endif()
set(failures "")
foreach(file IN LISTS files)
  get_filename_component(directory "${file}" DIRECTORY)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" included "${line}")
    if(included MATCHES "^\\.|^/" OR EXISTS "${directory}/${included}")
      string(APPEND failures "  ${file}: #include \"${included}\"\n")
    endif()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "Includes relative to the including file bypass the layer order; "
    "write them as \"<Folder>/<Header>.h\" from the layer's root:\n${failures}")
endif()
file(TOUCH "${STAMP}")
