# Run by cpack on each package it made. CPack lists the files of a .tar.gz
# or a .zip in the order the file system gives them, and gives them, and the
# members of a .deb, the modes of the umask. Each package is made again, or
# mended, by the tool its platform uses for such packages, set to fixed
# times, modes and owners:
# - .deb: dpkg-deb --root-owner-group, times from SOURCE_DATE_EPOCH, and
#   its Installed-Size counted from the files alone; on the way, finished as
#   debhelper would (dh_strip, dh_md5sums);
# - .tar.gz: GNU tar --sort=name, then gzip -n (no name, no time);
# - .zip: strip-nondeterminism, which sorts the members and sets their times.
# Modes: programs and folders rwxr-xr-x, all else rw-r--r--.
set(epoch "${CPACK_CALCULATORS_SOURCE_DATE_EPOCH}")
set(modes u+rw,go-w,a+rX)

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.deb$")
    find_program(CALCULATORS_DPKG_DEB dpkg-deb REQUIRED)
    set(tree "${package}.tree")
    file(REMOVE_RECURSE "${tree}")
    execute_process(COMMAND ${CALCULATORS_DPKG_DEB} --raw-extract "${package}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND chmod -R ${modes} "${tree}" COMMAND_ERROR_IS_FATAL ANY)
    # CPack's strip leaves the .comment and .note sections, which say only
    # which compiler built the programs: removed as dh_strip removes them.
    if(NOT CPACK_CALCULATORS_STRIP)
      message(FATAL_ERROR "no strip for the Debian package's programs (CMAKE_STRIP is empty)")
    endif()
    file(GLOB programs "${tree}/usr/bin/*")
    execute_process(COMMAND ${CPACK_CALCULATORS_STRIP} --remove-section=.comment --remove-section=.note ${programs}
                    COMMAND_ERROR_IS_FATAL ANY)
    # CPack's Installed-Size adds up what the file system gives as the size
    # of each folder, which differs between file systems. It is counted
    # again as dpkg-gencontrol counts it: each file its size in KiB rounded
    # up, each folder 1.
    file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE "${tree}" "${tree}/*")
    set(kib 1)
    foreach(entry IN LISTS entries)
      if(entry MATCHES "^DEBIAN(/|$)")
        continue()
      elseif(IS_DIRECTORY "${tree}/${entry}" AND NOT IS_SYMLINK "${tree}/${entry}")
        math(EXPR kib "${kib} + 1")
      else()
        file(SIZE "${tree}/${entry}" size)
        math(EXPR kib "${kib} + (${size} + 1023) / 1024")
      endif()
    endforeach()
    file(READ "${tree}/DEBIAN/control" control)
    string(REGEX REPLACE "\nInstalled-Size: [0-9]+\n" "\nInstalled-Size: ${kib}\n" control "${control}")
    file(WRITE "${tree}/DEBIAN/control" "${control}")
    # The checksums of the files as they are packed now, as dh_md5sums lists
    # them.
    file(GLOB_RECURSE files RELATIVE "${tree}" "${tree}/*")
    list(SORT files)
    set(md5sums "")
    foreach(entry IN LISTS files)
      if(NOT entry MATCHES "^DEBIAN/")
        file(MD5 "${tree}/${entry}" md5)
        string(APPEND md5sums "${md5}  ${entry}\n")
      endif()
    endforeach()
    file(WRITE "${tree}/DEBIAN/md5sums" "${md5sums}")
    file(REMOVE "${package}")
    execute_process(COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${epoch}
                            ${CALCULATORS_DPKG_DEB} --root-owner-group --build "${tree}" "${package}"
                    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE_RECURSE "${tree}")
  elseif(package MATCHES "\\.tar\\.gz$")
    # The staged folder CPack packed, whose name is the archive's one top
    # folder.
    get_filename_component(top "${package}" NAME)
    string(REGEX REPLACE "\\.tar\\.gz$" "" top "${top}")
    set(staged "${CPACK_TOPLEVEL_DIRECTORY}/${top}")
    if(NOT IS_DIRECTORY "${staged}")
      message(FATAL_ERROR "no staged folder ${staged} for ${package}")
    endif()
    find_program(CALCULATORS_TAR NAMES gtar tar REQUIRED)
    find_program(CALCULATORS_GZIP gzip REQUIRED)
    execute_process(COMMAND ${CALCULATORS_TAR} --create --format=gnu --sort=name --mtime=@${epoch}
                            --owner=0 --group=0 --numeric-owner --mode=${modes}
                            -C "${CPACK_TOPLEVEL_DIRECTORY}" -- "${top}"
                    COMMAND ${CALCULATORS_GZIP} -n -9
                    OUTPUT_FILE "${package}" COMMAND_ERROR_IS_FATAL ANY)
  elseif(package MATCHES "\\.zip$")
    find_program(CALCULATORS_STRIP_NONDETERMINISM strip-nondeterminism REQUIRED)
    execute_process(COMMAND ${CALCULATORS_STRIP_NONDETERMINISM} --type zip --timestamp ${epoch} "${package}"
                    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
