# The parts of the build that differ when cross-compiling for Windows with
# MinGW-w64 (cmake/mingw-w64-x86_64.cmake).

# CLI11 and nlohmann/json are header-only: the host's headers serve, each
# through a folder of its own, since the host's /usr/include itself holds
# Linux's C library headers, which must not come before MinGW's.
set(TABULITH_WINDOWS_HEADERS ${CMAKE_CURRENT_BINARY_DIR}/windows-headers)
foreach(header CLI nlohmann)
  if(NOT EXISTS /usr/include/${header})
    message(FATAL_ERROR "/usr/include/${header} is missing (libcli11-dev, nlohmann-json3-dev)")
  endif()
  file(MAKE_DIRECTORY ${TABULITH_WINDOWS_HEADERS}/${header})
  file(CREATE_LINK /usr/include/${header} ${TABULITH_WINDOWS_HEADERS}/${header}/${header} SYMBOLIC)
endforeach()
add_library(tabulith_cli11 INTERFACE)
target_include_directories(tabulith_cli11 SYSTEM INTERFACE ${TABULITH_WINDOWS_HEADERS}/CLI)
add_library(CLI11::CLI11 ALIAS tabulith_cli11)
add_library(tabulith_nlohmann_json INTERFACE)
target_include_directories(tabulith_nlohmann_json SYSTEM INTERFACE ${TABULITH_WINDOWS_HEADERS}/nlohmann)
add_library(nlohmann_json::nlohmann_json ALIAS tabulith_nlohmann_json)

# UTF-16 names and arguments (CommandLineToArgvW is shell32's), the
# console, and the Restart Manager that names the program holding a file.
target_compile_definitions(tabulith_base PUBLIC UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
target_link_libraries(tabulith_base PUBLIC shell32)
target_link_libraries(tabulith_target PUBLIC rstrtmgr)

# GoogleTest from Debian's sources (googletest), built with the cross
# compiler, since no MinGW build of it is packaged.
set(TABULITH_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources, for the Windows tests")
if(TABULITH_TESTS AND EXISTS ${TABULITH_GOOGLETEST_SOURCE}/CMakeLists.txt)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  # GoogleTest's own code is not held to this project's warnings.
  get_directory_property(saved_compile_options COMPILE_OPTIONS)
  set_directory_properties(PROPERTIES COMPILE_OPTIONS "")
  add_subdirectory(${TABULITH_GOOGLETEST_SOURCE} googletest EXCLUDE_FROM_ALL)
  set_directory_properties(PROPERTIES COMPILE_OPTIONS "${saved_compile_options}")
  # GoogleTest names its targets GTest::gtest and GTest::gtest_main itself.
  set(GTest_FOUND TRUE)
endif()
