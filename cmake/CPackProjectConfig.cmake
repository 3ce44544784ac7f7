# Read by cpack for each generator. The DEB generator and the gzip header of
# the .tar.gz take their time from SOURCE_DATE_EPOCH in cpack's environment;
# a .zip stores the local time of each file: local time is UTC here.
set(ENV{SOURCE_DATE_EPOCH} ${CPACK_CALCULATORS_SOURCE_DATE_EPOCH})
set(ENV{TZ} UTC)

# A package's own files (Packaging.cmake) join what a plain install puts in
# place; the install manifest they write is named after the component, so the
# one of the user's own install stays as it was.
set(calculators_component "")
if(CPACK_GENERATOR STREQUAL "DEB")
  set(calculators_component debian)
  find_program(CALCULATORS_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(NOT CALCULATORS_DPKG_SHLIBDEPS)
    message(FATAL_ERROR "the Debian package's Depends come from dpkg-shlibdeps: install dpkg-dev")
  endif()
elseif(CPACK_GENERATOR STREQUAL "TGZ" AND NOT CPACK_INSTALLED_DIRECTORIES)
  set(calculators_component portable)
endif()
if(calculators_component)
  set(CPACK_INSTALL_CMAKE_PROJECTS "${CPACK_CALCULATORS_BINARY_DIR};${CPACK_PACKAGE_NAME};Unspecified;/"
                                   "${CPACK_CALCULATORS_BINARY_DIR};${CPACK_PACKAGE_NAME};${calculators_component};/")
endif()

# The source package (CPACK_INSTALLED_DIRECTORIES set): in a git checkout,
# everything that git does not track is left out, ignored or not, so that no
# build folder or stray file gets in.
if(CPACK_INSTALLED_DIRECTORIES)
  find_program(CALCULATORS_GIT git)
  if(CALCULATORS_GIT AND EXISTS "${CPACK_CALCULATORS_SOURCE_DIR}/.git")
    execute_process(COMMAND ${CALCULATORS_GIT} -c core.quotePath=false ls-files --others --directory
                    WORKING_DIRECTORY "${CPACK_CALCULATORS_SOURCE_DIR}"
                    OUTPUT_VARIABLE calculators_untracked COMMAND_ERROR_IS_FATAL ANY)
    # Each path, taken literally, below the source folder: a folder with all
    # it holds, a file alone.
    string(REGEX REPLACE "([][.*+?^$()|{}\\])" "\\\\\\1" calculators_untracked "${calculators_untracked}")
    string(REPLACE ";" "\\;" calculators_untracked "${calculators_untracked}")
    string(REGEX REPLACE "([][.*+?^$()|{}\\])" "\\\\\\1" calculators_root "${CPACK_CALCULATORS_SOURCE_DIR}")
    string(REPLACE "\n" ";" calculators_untracked "${calculators_untracked}")
    foreach(path IN LISTS calculators_untracked)
      if(path MATCHES "/$")
        list(APPEND CPACK_IGNORE_FILES "^${calculators_root}/${path}")
      elseif(NOT path STREQUAL "")
        list(APPEND CPACK_IGNORE_FILES "^${calculators_root}/${path}$")
      endif()
    endforeach()
  endif()
endif()
