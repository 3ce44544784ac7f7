# Builds 32-bit x86 programs with the host's g++ and Debian's g++-multilib:
#   cmake -S . -B build-i386 -DCMAKE_TOOLCHAIN_FILE=cmake/i386-linux-gnu.cmake -DBUILD_TESTING=OFF
# They run directly on an x86-64 Linux kernel. calculators_fp_policy
# (cmake/BuildOptions.cmake) adds SSE arithmetic.
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_CXX_FLAGS_INIT -m32)
