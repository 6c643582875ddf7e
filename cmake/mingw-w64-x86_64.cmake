# Cross-compiles a native 64-bit Windows build with Debian's MinGW-w64
# (g++-mingw-w64-x86-64-posix: the posix thread model, which std::thread and
# std::mutex need):
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TABULITH_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TABULITH_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TABULITH_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TABULITH_MINGW_TRIPLE}-windres)

# Libraries and headers come from the MinGW tree only; the host's are for
# Linux. Header-only packages of the host (CLI11, nlohmann/json) are given
# their own include folders by the project, see cmake/windows.cmake.
set(CMAKE_FIND_ROOT_PATH /usr/${TABULITH_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The programs run under Wine where a test runs them on this machine.
find_program(TABULITH_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(TABULITH_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TABULITH_WINE})
endif()
