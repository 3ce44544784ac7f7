# The packages of what `cmake --install` puts in place, made by `cpack` in the
# build folder. Each follows the build it comes from:
# - linked dynamically, a Debian package (preset release), which declares the
#   libraries it needs as found by dpkg-shlibdeps;
# - linked statically, a portable .tar.gz (preset portable), which runs on any
#   Linux of its processor and says which libraries it carries;
# - for Windows, a .zip written for Windows users (preset windows).
# Files that only one package wants are installed by a component of their
# own, left out of a plain `cmake --install` (CPackProjectConfig.cmake adds
# it for its generator). Two builds of one commit give the same bytes (see
# Reproducible.cmake and ReproducibleArchives.cmake).
include(GNUInstallDirs)

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${CALCULATORS_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
# The default names nobody: the .invalid domain can never hold a mailbox. Who
# builds a package for others to install gives their own name and address.
set(CALCULATORS_MAINTAINER "calculators packager <packager@calculators.invalid>" CACHE STRING
    "Name <address> for the Maintainer field of the Debian package and its changelog")
set(CPACK_PACKAGE_CONTACT "${CALCULATORS_MAINTAINER}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

# CPack runs apart from this configuration: it gets the epoch and this build
# folder from here. ReproducibleArchives.cmake packs what CPack made again
# with the platform's own tools, which fix order, times, modes and owners.
set(CPACK_CALCULATORS_SOURCE_DATE_EPOCH ${CALCULATORS_SOURCE_DATE_EPOCH})
set(CPACK_CALCULATORS_BINARY_DIR ${PROJECT_BINARY_DIR})
set(CPACK_CALCULATORS_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_CALCULATORS_STRIP ${CMAKE_STRIP})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/CPackProjectConfig.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/ReproducibleArchives.cmake)
# The source package holds what git tracks (CPackProjectConfig.cmake leaves
# out the rest); without git, at least no build folder.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/\\\\.git$" "/build[^/]*/" "/dist/" "/out/")

if(WIN32)
  # One folder, calculators-VERSION-win64, with the programs beside their
  # documents, all with CR LF line ends.
  set(CPACK_GENERATOR ZIP)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/README.windows.in README.txt @ONLY NEWLINE_STYLE CRLF)
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.txt ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt DESTINATION .)
else()
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
  find_program(CALCULATORS_GZIP gzip REQUIRED)

  # Debian: the upstream changelog as changelog.gz and the package's own as
  # changelog.Debian.gz, both gzip -9 without a time in the header. The
  # package's changelog keeps the history of the packages: its newest entry
  # is this version, the older ones stay as they were released.
  set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
  set(calculators_deb_version ${CALCULATORS_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})
  string(TIMESTAMP calculators_changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
  # The older entries are debian/changelog's, the history of the packages,
  # without an entry of this very version.
  file(READ ${PROJECT_SOURCE_DIR}/debian/changelog calculators_older_packages)
  string(REGEX MATCH "^[^\n]*" top "${calculators_older_packages}")
  if(top MATCHES "^${PROJECT_NAME} \\(${calculators_deb_version}\\) ")
    string(FIND "${calculators_older_packages}" "\n\n${PROJECT_NAME} (" next)
    if(next EQUAL -1)
      set(calculators_older_packages "")
    else()
      string(SUBSTRING "${calculators_older_packages}" ${next} -1 calculators_older_packages)
    endif()
  endif()
  string(STRIP "${calculators_older_packages}" calculators_older_packages)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.Debian.in changelog.Debian @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/debian/changelog)
  add_custom_command(OUTPUT changelog.Debian.gz
                     COMMAND ${CALCULATORS_GZIP} -n -9 -c changelog.Debian > changelog.Debian.gz
                     DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian VERBATIM)
  add_custom_command(OUTPUT changelog.gz
                     COMMAND ${CALCULATORS_GZIP} -n -9 -c ${PROJECT_SOURCE_DIR}/CHANGELOG.md > changelog.gz
                     DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md VERBATIM)
  add_custom_target(debian_changelogs ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian.gz
                                                  ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)

  string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" calculators_arch)
  if(CALCULATORS_TARGET_I386)
    set(calculators_arch i386)
  endif()
  set(CPACK_SYSTEM_NAME linux-${calculators_arch})
  if(calculators_static_pie)
    set(CPACK_GENERATOR TGZ)
    # The static programs carry parts of the GNU C Library and of GCC's
    # runtime: the README names them and their licenses, and their terms
    # come along as this system's Debian packages state them.
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-libgcc-file-name
                    OUTPUT_VARIABLE calculators_libgcc OUTPUT_STRIP_TRAILING_WHITESPACE)
    get_filename_component(calculators_gcc_major "${calculators_libgcc}" DIRECTORY)
    get_filename_component(calculators_gcc_major "${calculators_gcc_major}" NAME)
    set(calculators_terms "")
    foreach(package libc6 gcc-${calculators_gcc_major}-base)
      if(EXISTS /usr/share/doc/${package}/copyright)
        install(FILES /usr/share/doc/${package}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR}
                RENAME copyright.${package} COMPONENT portable EXCLUDE_FROM_ALL)
        string(APPEND calculators_terms "  share/doc/${PROJECT_NAME}/copyright.${package}\n")
      else()
        message(WARNING "/usr/share/doc/${package}/copyright not found: the .tar.gz names the license of "
                        "the libraries inside but does not carry their terms")
      endif()
    endforeach()
    configure_file(${CMAKE_CURRENT_LIST_DIR}/README.portable.in README @ONLY)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README DESTINATION . COMPONENT portable EXCLUDE_FROM_ALL)
  else()
    set(CPACK_GENERATOR DEB)
  endif()
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Depends: the libraries the programs link, as dpkg-shlibdeps (dpkg-dev)
# finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg shows the summary as the first line of the description, then this.
set(CPACK_PACKAGE_DESCRIPTION "power asks for a base and an exponent and prints the base
raised to the exponent; cylinder asks for the radius and the height of a
cylinder and prints its total surface area and its volume, with 3.14 for
pi. Both read their numbers from standard input and print single-precision
results with six significant digits.")

# include(CPack) leaves CPACK_GENERATOR set to the source package's.
set(calculators_generators ${CPACK_GENERATOR})
include(CPack)

if(BUILD_TESTING)
  add_test(NAME package.changelog_names_this_version
           COMMAND ${CMAKE_COMMAND} -DCHANGELOG=${PROJECT_SOURCE_DIR}/CHANGELOG.md -DVERSION=${CALCULATORS_VERSION}
                   -P ${CMAKE_CURRENT_LIST_DIR}/CheckChangelog.cmake)
  set_tests_properties(package.changelog_names_this_version PROPERTIES LABELS package TIMEOUT 60)
endif()
if(BUILD_TESTING AND NOT WIN32)
  add_test(NAME package.install_and_packages
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check-package.sh ${CMAKE_COMMAND} ${CMAKE_CPACK_COMMAND}
                   ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR} ${CPACK_PACKAGE_NAME} ${CALCULATORS_VERSION}
                   ${calculators_generators})
  # 77: a tool the check needs (dpkg-deb, dpkg-shlibdeps) is not installed.
  set_tests_properties(package.install_and_packages PROPERTIES LABELS package SKIP_RETURN_CODE 77 TIMEOUT 300)
endif()
