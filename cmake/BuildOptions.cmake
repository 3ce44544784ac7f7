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

# The warnings every target of the project is built with, in one place.
add_library(calculators_warnings INTERFACE)
target_compile_options(calculators_warnings INTERFACE -Wall -Wextra -Wpedantic)

# The printed digits must be the same on every build: no fused multiply-add
# (GCC contracts across statements unless told not to), no fast-math, and on
# 32-bit x86 SSE arithmetic instead of x87 extended precision. For every
# target whose arithmetic decides printed digits: the programs and the reader.
# Target options come after the CMAKE_CXX_FLAGS a packager adds, so they win
# on the compile lines. console/fp_policy.hpp stops a build where they did
# not take effect, such as flags a compiler wrapper appends after them.
add_library(calculators_fp_policy INTERFACE)
target_compile_options(calculators_fp_policy INTERFACE -ffp-contract=off -fno-fast-math)

include(CheckCXXSourceCompiles)
# Quiet: "Failed" here only means another processor than 32-bit x86.
set(CMAKE_REQUIRED_QUIET ON)
check_cxx_source_compiles("
#if !defined(__i386__)
#error not i386
#endif
int main() {}" CALCULATORS_TARGET_I386)
unset(CMAKE_REQUIRED_QUIET)
if(CALCULATORS_TARGET_I386)
  target_compile_options(calculators_fp_policy INTERFACE -msse2 -mfpmath=sse)
endif()

# Some flags on a link line also link start-up code that changes the
# processor's arithmetic before main runs, which no compile option undoes.
# Fast-math (-ffast-math, -Ofast, -funsafe-math-optimizations) links
# crtfastmath.o, which flushes subnormal numbers to zero: 2^-149 would print
# as 0. On 32-bit x86, -mpc32 links crtprec32.o, which rounds the x87 unit to
# float precision; the math library's pow computes there, so 841^2.5 would
# print 2.05112e+007 (-mpc64, double precision, prints right). The compiler
# driver shows, without linking, whether a link with the build's flags would
# take either in; such a build stops here.
function(calculators_refuse_startup_code)
  set(probe "${CMAKE_BINARY_DIR}/CMakeFiles/calculators_link_probe.o")
  file(TOUCH "${probe}")
  set(configs ${CMAKE_BUILD_TYPE} ${CMAKE_CONFIGURATION_TYPES})
  if(NOT configs)
    set(configs None)  # CMAKE_CXX_FLAGS alone
  endif()
  foreach(config IN LISTS configs)
    string(TOUPPER "${config}" config)
    set(flags "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${config}} ${CMAKE_EXE_LINKER_FLAGS} ${CMAKE_EXE_LINKER_FLAGS_${config}}")
    separate_arguments(link_flags NATIVE_COMMAND "${flags}")
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} ${link_flags} "-###" "${probe}" -o "${probe}.out"
                    OUTPUT_VARIABLE commands ERROR_VARIABLE commands)
    string(STRIP "${flags}" flags)
    if(commands MATCHES "crtfastmath")
      message(FATAL_ERROR
        "the calculators need IEEE arithmetic: the flags \"${flags}\" link fast-math start-up code "
        "(crtfastmath.o), which flushes subnormal numbers to zero, and power would print 2^-149 = 0. "
        "Build without -ffast-math, -Ofast and -funsafe-math-optimizations.")
    endif()
    if(CALCULATORS_TARGET_I386 AND commands MATCHES "crtprec32")
      message(FATAL_ERROR
        "the calculators need IEEE arithmetic: the flags \"${flags}\" link start-up code (crtprec32.o) "
        "that rounds the x87 unit to float precision, in which the math library computes pow, and "
        "power would print 841^2.5 = 2.05112e+007. Build without -mpc32.")
    endif()
  endforeach()
endfunction()
calculators_refuse_startup_code()

# One calculator: its main.cpp over the console library, linked and installed
# the same way as the other.
function(calculators_program name)
  add_executable(${name} main.cpp)
  target_link_libraries(${name} PRIVATE console calculators_fp_policy calculators_warnings)
  if(calculators_static_pie)
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_link_options(${name} PRIVATE -static-pie)
  endif()
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()
