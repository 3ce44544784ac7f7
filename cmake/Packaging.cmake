# The packages of what `cmake --install` puts in place, made by `cpack` in the
# build folder: on Linux a Debian package and a .tar.gz, for Windows a .zip.
# Two builds of one commit give the same bytes (see Reproducible.cmake).
include(GNUInstallDirs)

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
set(CPACK_PACKAGE_CONTACT "calculators maintainers <maintainers@users.noreply.c-seed-35d1badd.example>")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

# CPack runs apart from this configuration: it gets the epoch from here, and
# every staged file its time and its mode from a script, not from the clock
# or the umask of the build.
set(CPACK_CALCULATORS_SOURCE_DATE_EPOCH ${CALCULATORS_SOURCE_DATE_EPOCH})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/CPackProjectConfig.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/NormalizeStaging.cmake)
# CPack's .tar.gz and .zip list the files in the order the file system gives
# them; this script packs them again sorted by name.
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/RepackArchives.cmake)

if(WIN32)
  # One folder, calculators-VERSION-win64, with the programs beside their
  # documents.
  set(CPACK_GENERATOR ZIP)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
else()
  set(CPACK_GENERATOR DEB TGZ)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
  # Debian's policy: a native package's changelog as changelog.gz, and a
  # lintian override, with its reason, for the check that takes static PIE
  # programs for shared libraries.
  string(TIMESTAMP calculators_changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.Debian.in changelog @ONLY)
  find_program(CALCULATORS_GZIP gzip REQUIRED)
  add_custom_command(OUTPUT changelog.gz
                     COMMAND ${CALCULATORS_GZIP} -n -9 -c changelog > changelog.gz
                     DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog VERBATIM)
  add_custom_target(debian_changelog ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
          RENAME ${PROJECT_NAME})
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# dpkg shows the summary as the first line of the description, then this.
set(CPACK_PACKAGE_DESCRIPTION "power asks for a base and an exponent and prints the base
raised to the exponent; cylinder asks for the radius and the height of a
cylinder and prints its total surface area and its volume, with 3.14 for
pi. Both read their numbers from standard input and print single-precision
results with six significant digits.")
# Depends: computed from the libraries the programs link, where the tool that
# finds them (dpkg-shlibdeps, package dpkg-dev) is installed.
find_program(CALCULATORS_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(CALCULATORS_DPKG_SHLIBDEPS AND NOT WIN32)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)

if(BUILD_TESTING AND NOT WIN32)
  add_test(NAME package.deb_and_tgz
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check-package.sh ${CMAKE_COMMAND} ${CMAKE_CPACK_COMMAND}
                   ${PROJECT_BINARY_DIR} ${CPACK_PACKAGE_NAME} ${PROJECT_VERSION})
  # 77: dpkg-deb is not installed on this machine.
  set_tests_properties(package.deb_and_tgz PROPERTIES LABELS package SKIP_RETURN_CODE 77 TIMEOUT 300)
endif()
