# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package: cmake --build <build> --target package makes
# kwisvinder_<version>_<arch>.deb from the files cmake/Install.cmake installs.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${KV_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Morvek)
set(CPACK_PACKAGE_CONTACT "Morvek <kwisvinder@morvek.nl>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Dutch crossword helper")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# Only what the install rules name; tests and benchmark are not installed.
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};ALL;/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries' packages, worked out from what the programs link.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The program works without them, but finds no words without a server and a
# word list, and shows Qt's own texts in English without the translations.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "mariadb-server, wdutch, qt6-translations-l10n")
# The extended description; CPack puts the summary above it and indents it
# as Debian wants.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Kwisvinder finds Dutch words for a crossword puzzle: give the number of
letters and the letters already known, and it lists every word of a word
table on a MariaDB or MySQL server that fits.
.
kwisvinder-setup creates the database, an account for the program and the
word table, imports a word list such as /usr/share/dict/dutch (package
wdutch) and writes the program's configuration.")

include(CPack)
