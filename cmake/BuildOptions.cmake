# Options and the one way both programs are built, so that the top CMakeLists
# only wires the folders together.

# The flags below are GCC's and Clang's (and their drivers'): another compiler
# gets none of them; no build here tries one.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND NOT CMAKE_CXX_COMPILER_FRONTEND_VARIANT STREQUAL "MSVC")
  set(calculators_gnu_like ON)
else()
  set(calculators_gnu_like OFF)
endif()

# Warnings become errors only where a build asks for it (.ci/run,
# .ci/hygiene and .ci/windows do): a packager's build must not break on the next compiler's
# new warning.
option(CALCULATORS_WERROR "Treat compiler warnings as errors" OFF)

# Linked dynamically by default, as a distribution's build expects of a CMake
# project. A static position-independent executable starts without the
# dynamic loader, which costs most of a whole run otherwise, and keeps
# address-space randomisation: the portable .tar.gz is linked so.
option(CALCULATORS_STATIC "Link power and cylinder statically, as position-independent executables" OFF)
# The hardening that Debian's dpkg-buildflags gives with hardening=+all, for
# the project's own packages, built without dpkg-buildflags: stack protector,
# fortified libc calls, read-only relocations bound at start, and PIE.
option(CALCULATORS_HARDEN "Build with the stack protector, _FORTIFY_SOURCE=2, -z relro -z now and PIE" OFF)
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
if(calculators_gnu_like)
  target_compile_options(calculators_warnings INTERFACE -Wall -Wextra -Wpedantic
                                                        $<$<BOOL:${CALCULATORS_WERROR}>:-Werror>)
endif()

# The printed digits must be the same on every build: no fused multiply-add
# (GCC contracts across statements unless told not to), no fast-math, and on
# 32-bit x86 SSE arithmetic instead of x87 extended precision. For every
# target whose arithmetic decides printed digits: the programs and the reader.
# Target options come after the CMAKE_CXX_FLAGS a packager adds, so they win
# on the compile lines. console/fp_policy.hpp stops a build where they did
# not take effect, such as flags a compiler wrapper appends after them.
add_library(calculators_fp_policy INTERFACE)
if(calculators_gnu_like)
  target_compile_options(calculators_fp_policy INTERFACE -ffp-contract=off -fno-fast-math)
endif()

include(CheckCXXSourceCompiles)
# Quiet: "Failed" here only means another processor than 32-bit x86.
set(CMAKE_REQUIRED_QUIET ON)
check_cxx_source_compiles("
#if !defined(__i386__)
#error not i386
#endif
int main() {}" CALCULATORS_TARGET_I386)
unset(CMAKE_REQUIRED_QUIET)
if(CALCULATORS_TARGET_I386 AND calculators_gnu_like)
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
if(calculators_gnu_like)
  calculators_refuse_startup_code()
endif()

# How the programs are linked, in one place, for them and for the benchmark
# floors that must be linked as they are.
function(calculators_link_like_programs target)
  if(calculators_static_pie)
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_link_options(${target} PRIVATE -static-pie)
  endif()
  if(CALCULATORS_HARDEN)
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_link_libraries(${target} PRIVATE calculators_hardening)
  endif()
endfunction()

# The hardening's compile half reaches the console library too, through this
# target; the link half is for executables. _FORTIFY_SOURCE needs an
# optimized build; it replaces a level the compiler defines by default.
if(CALCULATORS_HARDEN)
  if(NOT calculators_gnu_like OR WIN32 OR APPLE)
    message(FATAL_ERROR "CALCULATORS_HARDEN is written for GCC or Clang on ELF systems")
  endif()
  include(CheckPIESupported)
  check_pie_supported()
  add_library(calculators_hardening INTERFACE)
  target_compile_options(calculators_hardening INTERFACE -fstack-protector-strong
                         $<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2>)
  target_link_options(calculators_hardening INTERFACE LINKER:-z,relro LINKER:-z,now)
endif()

# One calculator: its main.cpp over the console library, linked and installed
# the same way as the other.
function(calculators_program name)
  add_executable(${name} main.cpp)
  target_link_libraries(${name} PRIVATE console calculators_fp_policy calculators_warnings)
  calculators_link_like_programs(${name})
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()
