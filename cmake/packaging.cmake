# Installation and the Debian packages.
#   cmake --install build --prefix /usr/local
#   scripts/package        (the packages, built with Debian's flags, checked by lintian)
#
# Two install components, one package each:
#   cli     vardeck-delete-cli: the command-line tool, its manual page and bash completion;
#           links no Qt.
#   window  vardeck-delete: the window, its manual page, desktop entry and icon;
#           depends on vardeck-delete-cli.
include(GNUInstallDirs)

set(VARDECK_MAINTAINER "Vardeck-Delete Maintainers <maintainers@vardeck-delete.org>"
    CACHE STRING "The Maintainer field of the Debian packages: the project and its role address")

# The packaging files, with the version they must agree on.
set(vardeck_packaging ${PROJECT_SOURCE_DIR}/packaging)
file(STRINGS ${vardeck_packaging}/debian/changelog changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^vardeck-delete \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/debian/changelog does not start with version ${PROJECT_VERSION}: ${changelog_head}")
endif()
foreach(page vardeck-delete-cli vardeck-delete)
  file(STRINGS ${vardeck_packaging}/man/${page}.1 title REGEX "^\\.TH ")
  if(NOT title MATCHES "\"Vardeck-Delete ${PROJECT_VERSION}\"")
    message(FATAL_ERROR "packaging/man/${page}.1 does not name version ${PROJECT_VERSION}: ${title}")
  endif()
endforeach()

# Manual pages and the changelog are installed compressed, as Debian has them.
find_program(VARDECK_GZIP gzip REQUIRED)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging)
set(vardeck_compressed)
function(vardeck_compress source name)
  set(output ${CMAKE_BINARY_DIR}/packaging/${name}.gz)
  add_custom_command(OUTPUT ${output}
                     COMMAND ${VARDECK_GZIP} -9n -c ${source} > ${output}
                     DEPENDS ${source} VERBATIM)
  set(vardeck_compressed ${vardeck_compressed} ${output} PARENT_SCOPE)
endfunction()
vardeck_compress(${vardeck_packaging}/man/vardeck-delete-cli.1 vardeck-delete-cli.1)
vardeck_compress(${vardeck_packaging}/man/vardeck-delete.1 vardeck-delete.1)
vardeck_compress(${vardeck_packaging}/debian/changelog changelog)
add_custom_target(vardeck_packaging_files ALL DEPENDS ${vardeck_compressed})

set(man1 ${CMAKE_INSTALL_MANDIR}/man1)
set(completions ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
set(doc ${CMAKE_INSTALL_DATADIR}/doc)

# A stripped program also loses the compilers' version notes, as Debian's own packages do.
function(vardeck_install_program target component)
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${component})
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${target}\"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()" COMPONENT ${component})
endfunction()

vardeck_install_program(vardeck-delete-cli cli)
install(FILES ${CMAKE_BINARY_DIR}/packaging/vardeck-delete-cli.1.gz DESTINATION ${man1} COMPONENT cli)
install(FILES ${vardeck_packaging}/completion/vardeck-delete-cli DESTINATION ${completions} COMPONENT cli)
install(FILES ${vardeck_packaging}/debian/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${doc}/vardeck-delete-cli COMPONENT cli)

if(TARGET vardeck-delete)
  vardeck_install_program(vardeck-delete window)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/vardeck-delete.1.gz DESTINATION ${man1} COMPONENT window)
  install(FILES ${vardeck_packaging}/completion/vardeck-delete DESTINATION ${completions} COMPONENT window)
  install(FILES ${vardeck_packaging}/vardeck-delete.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT window)
  install(FILES ${vardeck_packaging}/vardeck-delete.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT window)
  install(FILES ${vardeck_packaging}/debian/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
          DESTINATION ${doc}/vardeck-delete COMPONENT window)
  # The status text the window must show, spelled as it is documented.
  install(FILES ${vardeck_packaging}/debian/vardeck-delete.lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME vardeck-delete COMPONENT window)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vardeck-delete)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${VARDECK_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The shared libraries each program links (Qt only for the window) become its package's dependencies.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# Each package's description starts with its own summary line; CPack would put
# a shared one in front of it unless the shared one is left at CPack's default.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_NAME} built using CMake")
set(vardeck_about
    "Vardeck-Delete deletes chosen intersections (units) from the database folder\n\
of a traffic-signal control system, with everything that depends on them:\n\
their own files, detectors and links, their places in coordination sections,\n\
and the sections left empty with their configuration entries and routes.\n\
Every file it changes is first copied into the backup folder named restore,\n\
from which a restore brings it back.\n\n")

set(CPACK_DEBIAN_CLI_PACKAGE_NAME vardeck-delete-cli)
set(CPACK_COMPONENT_CLI_DESCRIPTION
    "delete intersections from a traffic-signal database (command line)\n${vardeck_about}\
This package holds the command-line tool vardeck-delete-cli: it lists the\n\
units, checks a database folder, shows what a deletion would do, deletes\n\
and restores, from a terminal or a script. It needs no graphical desktop.")
set(CPACK_COMPONENTS_ALL cli)

if(TARGET vardeck-delete)
  set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME vardeck-delete)
  set(CPACK_COMPONENT_WINDOW_DESCRIPTION
      "delete intersections from a traffic-signal database (window)\n${vardeck_about}\
This package holds the window vardeck-delete, where the units to delete are\n\
ticked in a list. The command-line tool comes with it.")
  # Qt finds no display without a platform plugin; libqt6gui6 only recommends it.
  set(CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS "vardeck-delete-cli (= ${PROJECT_VERSION}), qt6-qpa-plugins")
  list(APPEND CPACK_COMPONENTS_ALL window)
endif()
include(CPack)
