# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a fresh prefix and checks every file lands.
# cmake -DBUILD_DIR=... -DPREFIX=... -DDATADIR=share -DBINDIR=bin -DMANDIR=share/man -P check-install.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
set(icons "${DATADIR}/icons/hicolor/scalable/apps/nl.morvek.Kwisvinder.svg")
foreach(size 32 48 64 128 256)
  list(APPEND icons "${DATADIR}/icons/hicolor/${size}x${size}/apps/nl.morvek.Kwisvinder.png")
endforeach()
foreach(f
    "${BINDIR}/kwisvinder"
    "${BINDIR}/kwisvinder-setup"
    "${MANDIR}/man1/kwisvinder.1.gz"
    "${MANDIR}/man1/kwisvinder-setup.1.gz"
    "${DATADIR}/kwisvinder/kv.hlp"
    "${DATADIR}/applications/nl.morvek.Kwisvinder.desktop"
    ${icons}
    "${DATADIR}/metainfo/nl.morvek.Kwisvinder.metainfo.xml"
    "${DATADIR}/doc/kwisvinder/copyright"
    "${DATADIR}/doc/kwisvinder/changelog.gz")
  if(NOT EXISTS "${PREFIX}/${f}")
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
# The help and the program's man page name the paths of this install.
file(READ "${PREFIX}/${DATADIR}/kwisvinder/kv.hlp" help)
execute_process(COMMAND gzip -dc "${PREFIX}/${MANDIR}/man1/kwisvinder.1.gz" OUTPUT_VARIABLE man COMMAND_ERROR_IS_FATAL ANY)
foreach(check "help|${PREFIX}/${DATADIR}/doc/kwisvinder/copyright" "help|${PREFIX}/${DATADIR}/kwisvinder)"
              "man|${PREFIX}/${DATADIR}/kwisvinder/kv.hlp")
  string(REPLACE "|" ";" check "${check}")
  list(GET check 0 text)
  list(GET check 1 path)
  string(FIND "${${text}}" "${path}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the installed ${text} does not name ${path}")
  endif()
endforeach()
if(help MATCHES "@KV_[A-Z_]+@" OR man MATCHES "@KV_[A-Z_]+@")
  message(FATAL_ERROR "a path was left unmade in the installed help or man page")
endif()
file(REMOVE_RECURSE "${PREFIX}")
message(STATUS "all files installed")
