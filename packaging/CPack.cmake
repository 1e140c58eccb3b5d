# `cpack` in the build folder makes a Debian package of both programs.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/gondola.desktop DESTINATION share/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/gondola.svg DESTINATION share/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright DESTINATION share/doc/gondola)

# The man pages, in Portuguese; gondola-config's from its own --help.
if(NOT CMAKE_CROSSCOMPILING)
    set(man_dir ${CMAKE_BINARY_DIR}/man)
    add_custom_command(
        OUTPUT ${man_dir}/gondola-config.1.gz ${man_dir}/gondola.1.gz
        COMMAND ${CMAKE_COMMAND} -E make_directory ${man_dir}
        COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:gondola-config>
                -DTEMPLATE=${CMAKE_CURRENT_LIST_DIR}/man/gondola-config.1.in -DOUT=${man_dir}/gondola-config.1
                -P ${CMAKE_CURRENT_LIST_DIR}/man/make-manpage.cmake
        COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_LIST_DIR}/man/gondola.1 ${man_dir}/gondola.1
        COMMAND gzip -9nkf ${man_dir}/gondola.1
        DEPENDS gondola-config ${CMAKE_CURRENT_LIST_DIR}/man/gondola-config.1.in ${CMAKE_CURRENT_LIST_DIR}/man/gondola.1
                ${CMAKE_CURRENT_LIST_DIR}/man/make-manpage.cmake
        VERBATIM)
    add_custom_target(gondola-man-pages ALL DEPENDS ${man_dir}/gondola-config.1.gz ${man_dir}/gondola.1.gz)
    install(FILES ${man_dir}/gondola.1.gz ${man_dir}/gondola-config.1.gz DESTINATION share/man/man1)
endif()

# Debian's changelog, for a native package under its plain name.
set(changelog ${CMAKE_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${changelog}
                   COMMAND gzip -9nc ${CMAKE_CURRENT_LIST_DIR}/debian/changelog > ${changelog}
                   DEPENDS ${CMAKE_CURRENT_LIST_DIR}/debian/changelog VERBATIM)
add_custom_target(gondola-changelog ALL DEPENDS ${changelog})
install(FILES ${changelog} DESTINATION share/doc/gondola)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME gondola)
set(CPACK_PACKAGE_VENDOR "Gôndola")
# Whoever builds the package for a chain puts their own address here.
set(GONDOLA_MAINTAINER "Equipe do Gôndola <gondola@example.com>" CACHE STRING "the Debian package's Maintainer")
set(CPACK_PACKAGE_CONTACT "${GONDOLA_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Inclui produtos na lista de etiquetas de gôndola pelo código de barras")
set(CPACK_PACKAGE_DESCRIPTION "Para o escritório de uma loja: o operador lê o código de barras de um
produto, a janela o procura no banco Firebird do sistema da loja e mostra o
código interno, a descrição e o preço; um Enter no botão Confirmar o inclui,
uma única vez, na lista de etiquetas de gôndola (tabela GONDOLAS), de onde
outro programa imprime as etiquetas.

O gondola-config configura a conexão (local do banco, usuário, papel; a senha
fica no cofre de credenciais da sessão) e verifica se o banco e as tabelas
estão prontos.")
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/strip-programs.cmake)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# Qt and QtKeychain are found by dpkg-shlibdeps; the Firebird client is
# loaded at run time, so it is named here, with the Qt platform plugins.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libfbclient2, qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring | kwalletmanager")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "firebird3.0-server-core")
include(CPack)
