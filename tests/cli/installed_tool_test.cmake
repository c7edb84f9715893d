# Installs the build into a scratch prefix and starts the installed tool from there.
#   cmake -DBUILD_DIR=... -DPREFIX=... -DVERSION=... -P installed_tool_test.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE installed OUTPUT_QUIET)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "cmake --install failed")
endif()

execute_process(COMMAND "${PREFIX}/bin/vardeck-delete-cli" --version OUTPUT_VARIABLE version RESULT_VARIABLE started)
if(NOT started EQUAL 0 OR NOT version STREQUAL "vardeck-delete-cli ${VERSION}\n")
  message(FATAL_ERROR "the installed tool said '${version}' (exit ${started})")
endif()

foreach(file share/man/man1/vardeck-delete-cli.1.gz share/bash-completion/completions/vardeck-delete-cli
             share/doc/vardeck-delete-cli/copyright share/doc/vardeck-delete-cli/changelog.gz)
  if(NOT EXISTS "${PREFIX}/${file}")
    message(FATAL_ERROR "${file} is not installed beside the tool")
  endif()
endforeach()

if(EXISTS "${PREFIX}/bin/vardeck-delete")
  foreach(file share/applications/vardeck-delete.desktop share/icons/hicolor/scalable/apps/vardeck-delete.svg
               share/man/man1/vardeck-delete.1.gz share/bash-completion/completions/vardeck-delete)
    if(NOT EXISTS "${PREFIX}/${file}")
      message(FATAL_ERROR "${file} is not installed beside the window")
    endif()
  endforeach()
endif()
file(REMOVE_RECURSE "${PREFIX}")
