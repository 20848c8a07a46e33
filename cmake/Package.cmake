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
# The libraries' packages, worked out from what the programs link, and what
# the maintainer scripts read when they set the computer up: the word list,
# the dictionaries of the meanings, and debconf for the question at purge.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(KV_DICTIONARY_PACKAGES)
foreach(language bul ell fin ind ita lat lit pol por rus spa swe eng fra deu)
  list(APPEND KV_DICTIONARY_PACKAGES dict-freedict-nld-${language})
endforeach()
foreach(language eng fra deu ell fin pol swe)
  list(APPEND KV_DICTIONARY_PACKAGES dict-freedict-${language}-nld)
endforeach()
list(JOIN KV_DICTIONARY_PACKAGES ", " KV_DICTIONARY_PACKAGES)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "wdutch, ${KV_DICTIONARY_PACKAGES}, debconf (>= 0.5) | debconf-2.0")
# A server on another computer serves as well; a local one, installed with
# the package or later, is set up by the maintainer scripts. Without the
# translations Qt's own texts show in English.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "mariadb-server, qt6-translations-l10n")
# Set up at configure, again when a server arrives (a file trigger on it) or
# when the one this installation brings is ready (an explicit trigger);
# undone at purge. The word counts' lexicon ships with the package (see
# cmake/Install.cmake).
set(kv_debian ${PROJECT_SOURCE_DIR}/resources/debian)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${kv_debian}/config ${kv_debian}/postinst ${kv_debian}/postrm ${kv_debian}/templates ${kv_debian}/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The extended description; CPack puts the summary above it and indents it
# as Debian wants.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Kwisvinder finds Dutch words for a crossword puzzle: give the number of
letters and the letters already known, and it lists every word of a word
table on a MariaDB or MySQL server that fits.
.
Installed next to a MariaDB server, the package sets the computer up by
itself: database kv with the Dutch words of wdutch, their meanings from the
FreeDict dictionaries and how common they are, a database account that may
only read, and a configuration for every user of the computer.
kwisvinder-setup does the same by hand, and gives a maintainer an account
that may add words.")

include(CPack)
