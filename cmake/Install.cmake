# SPDX-License-Identifier: GPL-3.0-or-later
# Installation: the program and its setup tool, the help file, the desktop
# entry, icons and AppStream data in the freedesktop.org layout, and the
# licence and changelog where Debian looks for them. The Debian package
# (cmake/Package.cmake) installs exactly these files.
include(GNUInstallDirs)

set(KV_APP_ID nl.morvek.Kwisvinder)
set(KV_RESOURCES ${PROJECT_SOURCE_DIR}/resources)
# The package's name, lower case as Debian wants it; also the doc folder.
set(KV_PACKAGE_NAME kwisvinder)

install(TARGETS kwisvinder kwisvinder-setup RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${KV_RESOURCES}/${KV_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${KV_RESOURCES}/${KV_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The help file (where the help layer looks after the current and the
# program's directory) and both man pages name the paths of the install that
# puts them in place, so they are made while installing.
find_program(KV_GZIP gzip REQUIRED)
set(KV_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/${KV_PACKAGE_NAME})
install(CODE "
  set(KV_SOURCE_DIR \"${PROJECT_SOURCE_DIR}\")
  set(KV_STAGE_DIR \"${PROJECT_BINARY_DIR}/installed-docs\")
  set(KV_GZIP \"${KV_GZIP}\")
  set(KV_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
  set(KV_MANDIR \"${CMAKE_INSTALL_MANDIR}\")
  set(KV_DOCDIR \"${KV_DOCDIR}\")")
install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/InstallDocs.cmake)

# The 16-colour original at 32x32, drawn larger for today's menus, and as SVG.
set(KV_ICON_SIZES 32 48 64 128 256)
foreach(size IN LISTS KV_ICON_SIZES)
  if(size EQUAL 32)
    set(icon ${KV_RESOURCES}/kwisvinder.png)
  else()
    set(icon ${KV_RESOURCES}/icons/kwisvinder-${size}.png)
  endif()
  install(FILES ${icon}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${KV_APP_ID}.png)
endforeach()
install(FILES ${KV_RESOURCES}/icons/kwisvinder.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${KV_APP_ID}.svg)

# The word counts of "Uitgebreid zoeken": the one file of Debian's frogdata
# (GPL-3+, 245 MB in all) the setup reads, as scripts/deps.sh takes it out of
# that package. The package ships it with its licence in the copyright file.
find_file(KV_LEXICON Frog.mbt.1.0.lex PATHS /usr/share/frog/nld /usr/local/share/kwisvinder NO_DEFAULT_PATH)
if(KV_LEXICON)
  install(FILES ${KV_LEXICON} DESTINATION ${CMAKE_INSTALL_DATADIR}/kwisvinder)
else()
  message(WARNING "Frog.mbt.1.0.lex not found (scripts/deps.sh fetches it): installing without the word counts")
endif()

# Licence and changelog in Debian's forms: a machine-readable copyright file
# and the changelog compressed without a time stamp, so builds are alike.
configure_file(${KV_RESOURCES}/debian/changelog.in ${PROJECT_BINARY_DIR}/debian/changelog @ONLY)
# Made when configuring, so installing after building only some targets works.
execute_process(COMMAND ${KV_GZIP} -9n -c ${PROJECT_BINARY_DIR}/debian/changelog
                OUTPUT_FILE ${PROJECT_BINARY_DIR}/debian/changelog.gz
                COMMAND_ERROR_IS_FATAL ANY)
install(FILES ${KV_RESOURCES}/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog.gz
        DESTINATION ${KV_DOCDIR})
