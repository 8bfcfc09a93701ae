# cmake -DFOLDER=<core folder> -DSTAMP=<file> -P CheckLayerIncludes.cmake
# Fails when a file of the folder includes a header through a path relative to its own folder,
# which bypasses the layers' include paths; touches STAMP otherwise.
file(GLOB files "${FOLDER}/*.h" "${FOLDER}/*.cpp")
set(failures "")
foreach(file IN LISTS files)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" included "${line}")
    if(included MATCHES "^\\.|^/" OR EXISTS "${FOLDER}/${included}")
      string(APPEND failures "  ${file}: #include \"${included}\"\n")
    endif()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "Includes relative to the including file bypass the layer order; "
    "write them as \"<Folder>/<Header>.h\" from core/:\n${failures}")
endif()
file(TOUCH "${STAMP}")
