# A Debian package and a .tar.gz of what `cmake --install` puts in place:
# `cpack` in the build folder makes both.
include(GNUInstallDirs)

install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
set(CPACK_PACKAGE_CONTACT "calculators maintainers <maintainers@users.noreply.c-seed-35d1badd.example>")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR DEB TGZ)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg shows the summary as the first line of the description, then this.
set(CPACK_PACKAGE_DESCRIPTION "power asks for a base and an exponent and prints the base
raised to the exponent; cylinder asks for the radius and the height of a
cylinder and prints its total surface area and its volume, with 3.14 for
pi. Both read their numbers from standard input and print single-precision
results with six significant digits.")
# Depends: computed from the libraries the programs link, where the tool that
# finds them (dpkg-shlibdeps, package dpkg-dev) is installed.
find_program(CALCULATORS_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(CALCULATORS_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)

if(BUILD_TESTING)
  add_test(NAME package.deb_and_tgz
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check-package.sh ${CMAKE_COMMAND} ${CMAKE_CPACK_COMMAND}
                   ${PROJECT_BINARY_DIR} ${CPACK_PACKAGE_NAME} ${PROJECT_VERSION})
  # 77: dpkg-deb is not installed on this machine.
  set_tests_properties(package.deb_and_tgz PROPERTIES LABELS package SKIP_RETURN_CODE 77 TIMEOUT 300)
endif()
