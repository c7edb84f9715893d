# Installation and the Debian package.
#   cmake --install build --prefix /usr/local
#   cpack --config build/CPackConfig.cmake -G DEB -B build/package
include(GNUInstallDirs)

install(TARGETS vardeck-delete-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET vardeck-delete)
  install(TARGETS vardeck-delete RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/vardeck-delete.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/vardeck-delete.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vardeck-delete)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "Deletes chosen intersections (units) from a traffic-signal control system's database folder, with \
everything that depends on them, after copying every file it changes into the backup folder restore, from \
which a restore brings them back. The command-line tool vardeck-delete-cli can also show what a deletion \
would do, and check a database folder.")
if(TARGET vardeck-delete)
  string(APPEND CPACK_PACKAGE_DESCRIPTION " The window is vardeck-delete.")
  # Qt finds no display without a platform plugin; libqt6gui6 only recommends it.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
endif()
set(CPACK_PACKAGE_CONTACT "Vardeck-Delete maintainers <maintainers@users.noreply.c-seed-151103a5.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The shared libraries the programs link (Qt among them) become the package's dependencies.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
