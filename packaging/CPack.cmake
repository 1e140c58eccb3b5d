# `cpack` in the build folder makes a Debian package of both programs.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/gondola.desktop DESTINATION share/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/gondola.svg DESTINATION share/icons/hicolor/scalable/apps)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME gondola)
set(CPACK_PACKAGE_VENDOR "Gôndola")
set(CPACK_PACKAGE_CONTACT "Gôndola <gondola@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Inclui produtos na lista de etiquetas de gôndola pelo código de barras")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# Qt and QtKeychain are found by dpkg-shlibdeps; the Firebird client is
# loaded at run time, so it is named here, with the Qt platform plugins.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libfbclient2, qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring | kwalletmanager")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "firebird3.0-server-core")
include(CPack)
