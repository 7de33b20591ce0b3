# Installs the content tree: fileManifest.txt and exactly the files it lists (so files left over
# in the build folder from removed sources are not installed).
set(_dest "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${DADEZ_CONTENT_DEST}")
file(STRINGS "${DADEZ_CONTENT_DIR}/fileManifest.txt" _files)
foreach(_file IN LISTS _files "fileManifest.txt")
  get_filename_component(_folder "${_dest}/${_file}" DIRECTORY)
  file(MAKE_DIRECTORY "${_folder}")
  file(COPY_FILE "${DADEZ_CONTENT_DIR}/${_file}" "${_dest}/${_file}" ONLY_IF_DIFFERENT)
endforeach()
list(LENGTH _files _count)
message(STATUS "Installed the content tree (${_count} files) to ${_dest}")
