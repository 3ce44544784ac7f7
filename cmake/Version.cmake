# CALCULATORS_VERSION: the version that names this build, in the programs'
# manual pages and version resource and in every package. A release is a
# tree whose CHANGELOG.md has nothing under [Unreleased]: it carries
# project()'s version alone. A later tree carries a version that apt and
# dpkg order after that release and before the next one:
# - in a git checkout, VERSION+gitN.HASH, N the commits since the one that
#   added the release to CHANGELOG.md, HASH the commit's own;
# - without git (a source archive), VERSION+nogit, which says that the
#   commit is not known.

# Whether the CHANGELOG.md text given lists a change under [Unreleased].
function(calculators_has_unreleased text out)
  string(FIND "${text}" "\n## [Unreleased]\n" start)
  if(start EQUAL -1)
    message(FATAL_ERROR "CHANGELOG.md has no \"## [Unreleased]\" heading")
  endif()
  string(SUBSTRING "${text}" ${start} -1 text)
  string(LENGTH "\n## [Unreleased]\n" heading)
  string(SUBSTRING "${text}" ${heading} -1 text)
  string(FIND "${text}" "\n## " next)
  if(NOT next EQUAL -1)
    string(SUBSTRING "${text}" 0 ${next} text)
  endif()
  if(text MATCHES "(^|\n)- ")
    set(${out} ON PARENT_SCOPE)
  else()
    set(${out} OFF PARENT_SCOPE)
  endif()
endfunction()

file(READ ${PROJECT_SOURCE_DIR}/CHANGELOG.md calculators_changelog)
calculators_has_unreleased("\n${calculators_changelog}" calculators_unreleased)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md)

set(CALCULATORS_VERSION ${PROJECT_VERSION})
# The number of commits since the release, where known, for the fourth
# field of the Windows version resource's numbers.
set(CALCULATORS_VERSION_BUILD 0)
if(calculators_unreleased)
  set(CALCULATORS_VERSION ${PROJECT_VERSION}+nogit)
  find_package(Git QUIET)
  if(GIT_FOUND AND EXISTS ${PROJECT_SOURCE_DIR}/.git)
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --short=12 HEAD
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} RESULT_VARIABLE status
                    OUTPUT_VARIABLE calculators_hash OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(status EQUAL 0)
      # Each new commit is a new version: configure again when HEAD moves.
      execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --absolute-git-dir
                      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                      OUTPUT_VARIABLE git_dir OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      foreach(moved "${git_dir}/HEAD" "${git_dir}/logs/HEAD")
        if(EXISTS "${moved}")
          set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${moved}")
        endif()
      endforeach()
      # Counted from the commit that brought the release's heading in:
      # the oldest on the first-parent line whose change to CHANGELOG.md
      # adds it.
      execute_process(COMMAND ${GIT_EXECUTABLE} log --first-parent --format=%H
                              "-S## [${PROJECT_VERSION}] " -- CHANGELOG.md
                      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                      OUTPUT_VARIABLE release OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      string(REGEX REPLACE "^.*\n" "" release "${release}")
      if(release)
        execute_process(COMMAND ${GIT_EXECUTABLE} rev-list --count ${release}..HEAD
                        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                        OUTPUT_VARIABLE count OUTPUT_STRIP_TRAILING_WHITESPACE)
      else()
        # A shallow clone that does not reach the release.
        message(WARNING "the commit that added release ${PROJECT_VERSION} to CHANGELOG.md is not in this "
                        "clone: the version counts the commits from its first one")
        execute_process(COMMAND ${GIT_EXECUTABLE} rev-list --count HEAD
                        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                        OUTPUT_VARIABLE count OUTPUT_STRIP_TRAILING_WHITESPACE)
      endif()
      set(CALCULATORS_VERSION ${PROJECT_VERSION}+git${count}.${calculators_hash})
      set(CALCULATORS_VERSION_BUILD ${count})
    endif()
  endif()
endif()
message(STATUS "calculators version ${CALCULATORS_VERSION}")
