# Cross-builds 64-bit Windows programs with Debian's g++-mingw-w64-x86-64:
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-w64-mingw32.cmake -DBUILD_TESTING=OFF
# or the `windows` preset. The programs then run here under Wine:
#   /usr/lib/wine/wine64 build-windows/power/power.exe
# The win32 thread model: the programs start no thread, and the posix one
# would bring winpthread's DLL or its static copy for nothing.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-win32)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
# Static: no DLL beyond KERNEL32 and the C runtime, whatever the programs use of
# libstdc++ and libgcc. No link time in the PE header, so that two builds of
# one commit give the same bytes.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
# The .zip holds one folder: the programs stand beside their documents.
set(CMAKE_INSTALL_BINDIR . CACHE PATH "Where the programs are installed")
