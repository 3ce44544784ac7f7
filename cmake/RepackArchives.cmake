# Run by cpack on the packages it made: a .tar.gz or a .zip lists its files in
# the order the file system gave them, which differs from one folder to the
# next. Each is unpacked and packed again with its files sorted by name, the
# release's time set on them, and no time in the gzip header. (The Debian
# package's generator sorts its files itself.)
include(${CMAKE_CURRENT_LIST_DIR}/NormalizeFiles.cmake)
set(epoch "${CPACK_CALCULATORS_SOURCE_DATE_EPOCH}")
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.tar\\.gz$")
    set(format gnutar)
    set(mode czf)
  elseif(package MATCHES "\\.zip$")
    set(format zip)
    set(mode cf)
  else()
    continue()
  endif()
  set(unpacked "${package}.unpacked")
  file(REMOVE_RECURSE "${unpacked}")
  file(MAKE_DIRECTORY "${unpacked}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf "${package}" WORKING_DIRECTORY "${unpacked}"
                  COMMAND_ERROR_IS_FATAL ANY)
  calculators_normalize("${unpacked}" "${epoch}")
  file(GLOB_RECURSE files RELATIVE "${unpacked}" "${unpacked}/*")
  list(SORT files)
  file(REMOVE "${package}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${epoch}
                          ${CMAKE_COMMAND} -E tar ${mode} "${package}" --format=${format} -- ${files}
                  WORKING_DIRECTORY "${unpacked}" COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${unpacked}")
endforeach()
