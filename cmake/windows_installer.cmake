# The Windows installer, an MSI made with wixl from packaging/windows/vardeck-delete.wxs:
#   cmake --build BUILD --target installer      (scripts/package --windows does it)
# Each version has a product code of its own, made from the version, so that
# a later version replaces an earlier one and the same version is known as
# installed already.
find_program(VARDECK_WIXL wixl)
if(NOT VARDECK_WIXL)
  message(STATUS "wixl not found (Debian package wixl): no installer target")
  return()
endif()

string(UUID vardeck_product_code NAMESPACE 6F1C2A4E-3B7D-4E59-9A1C-0D2E4F6A8B31
       NAME "vardeck-delete ${PROJECT_VERSION}" TYPE SHA1 UPPER)
set(vardeck_installer_stage ${CMAKE_BINARY_DIR}/installer)
set(vardeck_installer ${CMAKE_BINARY_DIR}/vardeck-delete-${PROJECT_VERSION}-x64.msi)
set(vardeck_wxs ${PROJECT_SOURCE_DIR}/packaging/windows/vardeck-delete.wxs)
# wixl finds the files it packs only beside the definition.
add_custom_command(OUTPUT ${vardeck_installer}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${vardeck_installer_stage}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${vardeck_installer_stage}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:vardeck-delete> $<TARGET_FILE:vardeck-delete-cli> ${vardeck_wxs}
          ${vardeck_installer_stage}
  COMMAND ${VARDECK_WIXL} -a x64 -D Version=${PROJECT_VERSION} -D ProductCode=${vardeck_product_code}
          -o ${vardeck_installer} ${vardeck_installer_stage}/vardeck-delete.wxs
  DEPENDS vardeck-delete vardeck-delete-cli ${vardeck_wxs}
  COMMENT "Making the installer vardeck-delete-${PROJECT_VERSION}-x64.msi"
  VERBATIM)
add_custom_target(installer DEPENDS ${vardeck_installer})
