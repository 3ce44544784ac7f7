# Two builds of one commit give the same bytes, whatever their folder, time or
# umask: every date in what is built or packed is SOURCE_DATE_EPOCH, and no
# path of the machine that built it is compiled in.

# The time of the last commit, unless the caller gives one; outside a git
# checkout (a source archive, even one unpacked inside another checkout) the
# time of this tree's top CMakeLists.txt, which unpacking keeps and which
# `git archive` sets to the commit's time.
if(DEFINED ENV{SOURCE_DATE_EPOCH} AND NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  set(calculators_epoch "$ENV{SOURCE_DATE_EPOCH}")
else()
  find_package(Git QUIET)
  if(GIT_FOUND AND EXISTS ${PROJECT_SOURCE_DIR}/.git)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE calculators_epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE calculators_git_status ERROR_QUIET)
    if(NOT calculators_git_status EQUAL 0)
      set(calculators_epoch "")
    endif()
  endif()
  if(NOT calculators_epoch MATCHES "^[0-9]+$")
    file(TIMESTAMP ${PROJECT_SOURCE_DIR}/CMakeLists.txt calculators_epoch "%s" UTC)
  endif()
endif()
set(CALCULATORS_SOURCE_DATE_EPOCH ${calculators_epoch} CACHE STRING
    "Seconds since 1970 that stand for the release in its manual pages and packages" FORCE)
# string(TIMESTAMP) and CPack's archives read it from the environment.
set(ENV{SOURCE_DATE_EPOCH} ${CALCULATORS_SOURCE_DATE_EPOCH})
string(TIMESTAMP CALCULATORS_RELEASE_DATE "%Y-%m-%d" UTC)

# Paths of the source and build folders that __FILE__ or debug information
# would otherwise carry.
if(calculators_gnu_like)
  add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=
                      -ffile-prefix-map=${PROJECT_BINARY_DIR}/=)
endif()
