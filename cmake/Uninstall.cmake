# Uninstall: `cmake --build build --target uninstall` removes what the last
# `cmake --install build` put in place, and the folders it made for it.
#
# CMake's install_manifest.txt lists the files without the DESTDIR they went
# below, so a list alone would take a staged install for one into / and
# remove the host's own files. The install therefore writes, before its first
# file, a record beside the manifest: the DESTDIR and prefix it used, and which
# of its folders did not exist yet. The uninstall removes the manifest's files
# below that DESTDIR, then those folders where they are left empty, deepest
# first; folders that were there before (bin/ of the prefix, say) stay.

if(NOT CMAKE_SCRIPT_MODE_FILE)
  # Included by the top CMakeLists before any install rule, so that this code
  # runs first. CPack's installs name a component and keep their own
  # manifests; only a plain install writes the record.
  set(calculators_record "${PROJECT_BINARY_DIR}/install_record.cmake")
  set(calculators_dirs ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_MANDIR}/man1 ${CMAKE_INSTALL_DOCDIR})
  install(CODE "
    if(NOT CMAKE_INSTALL_COMPONENT)
      # An install again over the last one keeps the folders that one made.
      set(created \"\")
      if(EXISTS \"${calculators_record}\")
        include(\"${calculators_record}\")
        if(NOT destdir STREQUAL \"\$ENV{DESTDIR}\")
          set(created \"\")
        endif()
      endif()
      foreach(dir IN ITEMS ${calculators_dirs})
        while(NOT dir STREQUAL \"\" AND NOT dir STREQUAL \".\")
          if(NOT IS_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${dir}\")
            list(APPEND created \"\${CMAKE_INSTALL_PREFIX}/\${dir}\")
          endif()
          get_filename_component(dir \"\${dir}\" DIRECTORY)
        endwhile()
      endforeach()
      list(REMOVE_DUPLICATES created)
      file(WRITE \"${calculators_record}\"
           \"set(destdir [==[\$ENV{DESTDIR}]==])\\nset(created [==[\${created}]==])\\n\")
    endif()")
  add_custom_target(uninstall
                    COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR} -P ${CMAKE_CURRENT_LIST_FILE}
                    COMMENT "Removing what cmake --install put in place" VERBATIM)
  return()
endif()

# cmake -DBUILD_DIR=DIR -P Uninstall.cmake
set(manifest "${BUILD_DIR}/install_manifest.txt")
set(record "${BUILD_DIR}/install_record.cmake")
if(NOT EXISTS "${manifest}" OR NOT EXISTS "${record}")
  message(FATAL_ERROR "nothing to uninstall: ${BUILD_DIR} has no record of a cmake --install")
endif()
include("${record}")
if(DEFINED ENV{DESTDIR} AND NOT "$ENV{DESTDIR}" STREQUAL "${destdir}")
  message(FATAL_ERROR "the install went to DESTDIR=\"${destdir}\", not \"$ENV{DESTDIR}\"")
endif()
file(STRINGS "${manifest}" files)
foreach(f IN LISTS files)
  if(EXISTS "${destdir}${f}" OR IS_SYMLINK "${destdir}${f}")
    message(STATUS "Removing ${destdir}${f}")
    file(REMOVE "${destdir}${f}")
  endif()
endforeach()
# Deepest first: a folder's own folders go before it.
list(SORT created ORDER DESCENDING)
foreach(dir IN LISTS created)
  file(GLOB left LIST_DIRECTORIES true "${destdir}${dir}/*" "${destdir}${dir}/.*")
  if(IS_DIRECTORY "${destdir}${dir}" AND NOT left)
    message(STATUS "Removing ${destdir}${dir}/")
    file(REMOVE_RECURSE "${destdir}${dir}")
  endif()
endforeach()
file(REMOVE "${manifest}" "${record}")
