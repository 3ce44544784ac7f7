# cmake -DCHANGELOG=FILE -DVERSION=X.Y.Z[+BUILD] -P CheckChangelog.cmake
# The newest release that CHANGELOG.md lists is the version that the build
# gives the programs and the packages: a release that forgot one of the two
# fails here instead of shipping a label that says nothing new. A build after
# a release carries that release's version with what names the build after a
# + (cmake/Version.cmake).
file(STRINGS "${CHANGELOG}" headings REGEX "^## ")
set(newest "")
foreach(heading IN LISTS headings)
  if(heading STREQUAL "## [Unreleased]")
    continue()
  endif()
  if(NOT heading MATCHES "^## \\[([0-9]+\\.[0-9]+\\.[0-9]+)\\] - [0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$")
    message(FATAL_ERROR "${CHANGELOG}: not a release heading (## [X.Y.Z] - YYYY-MM-DD): ${heading}")
  endif()
  set(newest "${CMAKE_MATCH_1}")
  break()
endforeach()
if(newest STREQUAL "")
  message(FATAL_ERROR "${CHANGELOG} lists no release")
endif()
string(REGEX REPLACE "\\+.*$" "" released "${VERSION}")
if(NOT released STREQUAL newest)
  message(FATAL_ERROR "${CHANGELOG}: the newest release is ${newest}, the build's version (project() in CMakeLists.txt) is ${VERSION}")
endif()
message(STATUS "the newest release in ${CHANGELOG} is the build's version, ${VERSION}")
