# SPDX-License-Identifier: GPL-3.0-or-later
# What kwisvinder.exe needs beside it on Windows: cmake --install puts the
# program, its help, the Qt and client-library DLLs, Qt's windows platform
# plugin and style, Qt's Dutch texts and the compiler's runtime into one
# folder (build-windows/dist/), which the installer copies whole.
install(TARGETS kwisvinder RUNTIME DESTINATION .)
install(FILES ${PROJECT_BINARY_DIR}/app/kv.hlp DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)

install(FILES $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Widgets> ${KV_MARIADB_DLL}
        DESTINATION .)
install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION platforms)
install(FILES $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> DESTINATION styles)

# Qt's texts are the same file on every system: the host's serve.
find_file(KV_QT_DUTCH qtbase_nl.qm PATHS /usr/share/qt6/translations NO_CMAKE_FIND_ROOT_PATH REQUIRED)
install(FILES ${KV_QT_DUTCH} DESTINATION translations)
# Qt finds its plugins and texts beside the program, not where it was built.
file(WRITE ${PROJECT_BINARY_DIR}/qt.conf "[Paths]\nPrefix = .\nPlugins = .\nTranslations = translations\n")
install(FILES ${PROJECT_BINARY_DIR}/qt.conf DESTINATION .)

# The compiler's runtime, which every DLL above links.
set(KV_MINGW_RUNTIME)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll} OUTPUT_VARIABLE found
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${found}")
    find_file(KV_${dll}_PATH ${dll} PATHS /usr/${CMAKE_LIBRARY_ARCHITECTURE}/lib /usr/x86_64-w64-mingw32/lib
              NO_CMAKE_FIND_ROOT_PATH REQUIRED)
    set(found ${KV_${dll}_PATH})
  endif()
  list(APPEND KV_MINGW_RUNTIME ${found})
endforeach()
install(FILES ${KV_MINGW_RUNTIME} DESTINATION .)
