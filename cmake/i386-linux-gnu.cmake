# A 32-bit x86 build on an x86-64 Debian machine, with g++'s multilib
# (g++-multilib) and the libraries' i386 packages (libncurses-dev:i386 and,
# for the tests, libgtest-dev:i386, libgmock-dev:i386, libvterm-dev:i386):
#   cmake -S . -B build-i386 -G Ninja --toolchain cmake/i386-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_CXX_FLAGS_INIT -m32)
set(CMAKE_EXE_LINKER_FLAGS_INIT -m32)
# pkg-config finds the i386 libraries' files, not the machine's own.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig)
