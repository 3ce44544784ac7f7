# A version resource in each Windows program (product, file version,
# copyright, company, description), compiled by windres, so that Explorer's
# properties show what the file is. Each fact comes from its one home: the
# version from cmake/Version.cmake, the copyright line and its holder (the
# company) from LICENSE, the description from the NAME line of the program's
# manual page.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE copyright REGEX "^Copyright " LIMIT_COUNT 1)
string(REGEX REPLACE "^Copyright (\\([cC]\\) )?[0-9, -]+ " "" author "${copyright}")
# Each of the four numbers is 16 bits wide.
if(CALCULATORS_VERSION_BUILD GREATER 65535)
  set(CALCULATORS_VERSION_BUILD 65535)
endif()
foreach(name power cylinder)
  file(STRINGS ${PROJECT_SOURCE_DIR}/man/${name}.1.in description REGEX "^${name} \\\\- ")
  string(REGEX REPLACE "^${name} \\\\- " "" description "${description}")
  if(description STREQUAL "" OR copyright STREQUAL "" OR author STREQUAL copyright)
    message(FATAL_ERROR "no description in man/${name}.1.in or no copyright line in LICENSE")
  endif()
  # The description starts with a capital, as Windows shows it.
  string(SUBSTRING "${description}" 0 1 first)
  string(SUBSTRING "${description}" 1 -1 rest)
  string(TOUPPER "${first}" first)
  set(description "${first}${rest}")
  configure_file(${CMAKE_CURRENT_LIST_DIR}/version.rc.in ${name}.rc @ONLY)
  target_sources(${name} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${name}.rc)
endforeach()
