# Run by cpack on the staged files before it packs them, so that no package
# carries the time or the umask of the build.
include(${CMAKE_CURRENT_LIST_DIR}/NormalizeFiles.cmake)
calculators_normalize("${CPACK_TEMPORARY_INSTALL_DIRECTORY}" "${CPACK_CALCULATORS_SOURCE_DATE_EPOCH}")
