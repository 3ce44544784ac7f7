# Options and the one way both programs are built, so that the top CMakeLists
# only wires the folders together.

# A CI build (the environment variable CI set, and not to a false value such as
# 0 or false) fails on every compiler warning; a local one only shows them.
set(calculators_ci "$ENV{CI}")
if(calculators_ci)
  set(calculators_werror_default ON)
else()
  set(calculators_werror_default OFF)
endif()
option(CALCULATORS_WERROR "Treat compiler warnings as errors" ${calculators_werror_default})
if(CALCULATORS_WERROR)
  add_compile_options(-Werror)
endif()

# A static position-independent executable starts without the dynamic loader,
# which costs most of a whole run otherwise, and keeps address-space
# randomisation. Distributions that want shared libraries turn it off.
option(CALCULATORS_STATIC "Link power and cylinder statically, as position-independent executables" ON)
option(CALCULATORS_BENCHMARKS "Build the benchmarks in bench/ (needs Google Benchmark)" OFF)
option(CALCULATORS_FUZZ "Build the fuzz target of the reader and the writer (needs Clang)" OFF)
set(calculators_static_pie OFF)
if(CALCULATORS_STATIC)
  include(CheckLinkerFlag)
  set(CMAKE_REQUIRED_FLAGS -fPIE)
  check_linker_flag(CXX -static-pie CALCULATORS_STATIC_PIE_LINKS)
  unset(CMAKE_REQUIRED_FLAGS)
  if(CALCULATORS_STATIC_PIE_LINKS)
    set(calculators_static_pie ON)
  else()
    message(STATUS "This toolchain cannot link -static-pie: power and cylinder are linked dynamically")
  endif()
endif()

include(GNUInstallDirs)

# One calculator: its main.cpp over the console library, linked and installed
# the same way as the other.
function(calculators_program name)
  add_executable(${name} main.cpp)
  target_link_libraries(${name} PRIVATE console)
  target_compile_options(${name} PRIVATE -Wall -Wextra -Wpedantic)
  if(calculators_static_pie)
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_link_options(${name} PRIVATE -static-pie)
  endif()
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()
