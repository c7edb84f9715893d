# What the Windows build takes from the Debian machine it is cross-built on
# (cmake/mingw-w64-x86_64.cmake):
#  - the header-only libraries of the command-line tool (CLI11, nlohmann/json),
#    through a folder that holds only them, never the host's other headers;
#  - GoogleTest, built from Debian's source package with the same compiler;
#  - wine, which runs the tests (and their discovery) headless, in a prefix of
#    the build folder's own.
# The window there is the Win32 view (src/app/win32), not Qt.

set(vardeck_host_headers ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${vardeck_host_headers})
foreach(folder CLI nlohmann)
  if(NOT EXISTS /usr/include/${folder})
    message(FATAL_ERROR "/usr/include/${folder} is missing: scripts/setup --windows installs it")
  endif()
  file(CREATE_LINK /usr/include/${folder} ${vardeck_host_headers}/${folder} SYMBOLIC)
endforeach()
add_library(CLI11::CLI11 INTERFACE IMPORTED)
target_include_directories(CLI11::CLI11 INTERFACE ${vardeck_host_headers})
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE ${vardeck_host_headers})

if(VARDECK_WITH_TESTS)
  set(VARDECK_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources (Debian's googletest package)")
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${VARDECK_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # GoogleTest's own code is not ours to keep free of warnings.
  target_compile_options(gtest PRIVATE -w)
  target_compile_options(gtest_main PRIVATE -w)
  if(NOT TARGET GTest::gtest)
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()

  find_program(VARDECK_WINE NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
  find_program(VARDECK_WINE NAMES wine64 wine)
  if(VARDECK_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/env WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix WINEDEBUG=-all
        ${VARDECK_WINE})
  endif()
  # Listed when the tests run, under wine, not while the build goes on.
  set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
endif()
