# Cross-builds for 64-bit Windows with Debian's mingw-w64 (the POSIX-threads
# flavour, g++-mingw-w64-x86-64-posix):
#
#   cmake -G Ninja -S . -B build-mingw -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DKAVELIN_CORE_ONLY=ON
#
# The programs link the C++ runtime and winpthread statically, so they need
# no DLL beyond Windows' own. CTest runs them under wine.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KAVELIN_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KAVELIN_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KAVELIN_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KAVELIN_MINGW_TRIPLE}-windres)

# Libraries and headers for Windows only; programs of the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${KAVELIN_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# Tests, and the listing of the tests in a GoogleTest binary, run under wine
# (its prefix and messages as WINEPREFIX and WINEDEBUG say).
find_program(KAVELIN_WINE wine)
if(KAVELIN_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KAVELIN_WINE})
endif()
