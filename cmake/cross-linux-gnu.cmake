# Cross-builds for Linux on another processor with Debian's cross compiler
# for its triple (package g++-TRIPLE, which brings the target's C and C++
# libraries under /usr/TRIPLE), e.g.
#   cmake -S . -B build-s390x -DCMAKE_TOOLCHAIN_FILE=cmake/cross-linux-gnu.cmake \
#     -DCALCULATORS_TRIPLE=s390x-linux-gnu "-DCALCULATORS_EMULATOR=qemu-s390x -L /usr/s390x-linux-gnu"
# CALCULATORS_EMULATOR is the command, words split at spaces, that runs the
# target's programs here: qemu-user for another processor, or the target's
# own dynamic loader for one that this machine runs itself (i686 on x86-64:
# /usr/i686-linux-gnu/lib/ld-linux.so.2 --library-path /usr/i686-linux-gnu/lib).
# The tests that a build lists by running its test programs go through it.
if(NOT CALCULATORS_TRIPLE)
  message(FATAL_ERROR "cross-linux-gnu.cmake needs -DCALCULATORS_TRIPLE=..., e.g. s390x-linux-gnu")
endif()
# The builds that CMake tries while configuring read this file again.
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CALCULATORS_TRIPLE CALCULATORS_EMULATOR)

set(CMAKE_SYSTEM_NAME Linux)
string(REGEX MATCH "^[^-]+" CMAKE_SYSTEM_PROCESSOR "${CALCULATORS_TRIPLE}")
set(CMAKE_CXX_COMPILER ${CALCULATORS_TRIPLE}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${CALCULATORS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
if(CALCULATORS_EMULATOR)
  separate_arguments(CMAKE_CROSSCOMPILING_EMULATOR UNIX_COMMAND "${CALCULATORS_EMULATOR}")
endif()
