# Run by cpack on the packages it made: a .tar.gz or a .zip lists its files in
# the order the file system gave them, which differs from one folder to the
# next. Each is unpacked and packed again with its files sorted by name, the
# release's time set on them, and no time in the gzip header. The Debian
# package's generator sorts its files itself, but gives the members of its ar
# archive the modes its temporary files got from the umask: they are set to
# rw-r--r--.
include(${CMAKE_CURRENT_LIST_DIR}/NormalizeFiles.cmake)
set(epoch "${CPACK_CALCULATORS_SOURCE_DATE_EPOCH}")

# ar: an 8-byte magic, then for each member a 60-byte header (name 16, time
# 12, owner 6, group 6, mode 8, size 10, "`\n") and its data, padded to an
# even length.
function(calculators_fix_ar_modes archive)
  file(SIZE "${archive}" archive_size)
  set(at 8)
  while(at LESS archive_size)
    file(READ "${archive}" header OFFSET ${at} LIMIT 60)
    string(SUBSTRING "${header}" 48 10 size)
    string(STRIP "${size}" size)
    if(NOT size MATCHES "^[0-9]+$")
      message(FATAL_ERROR "${archive}: no ar member header at offset ${at}")
    endif()
    math(EXPR mode_at "${at} + 40")
    execute_process(COMMAND sh -c "printf '100644  ' | dd of=\"$1\" bs=1 seek=$2 conv=notrunc status=none"
                            sh "${archive}" ${mode_at} COMMAND_ERROR_IS_FATAL ANY)
    math(EXPR at "${at} + 60 + ${size} + ${size} % 2")
  endwhile()
endfunction()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.deb$")
    calculators_fix_ar_modes("${package}")
    continue()
  elseif(package MATCHES "\\.tar\\.gz$")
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
  execute_process(COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${epoch} TZ=UTC
                          ${CMAKE_COMMAND} -E tar ${mode} "${package}" --format=${format} -- ${files}
                  WORKING_DIRECTORY "${unpacked}" COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${unpacked}")
endforeach()
