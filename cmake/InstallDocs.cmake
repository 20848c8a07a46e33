# SPDX-License-Identifier: GPL-3.0-or-later
# Run while installing (cmake/Install.cmake includes it with install(SCRIPT)):
# the help file and the man pages name the paths they are installed under.
# They are made here from the prefix of this install, not the build's: the
# Debian package installs a build configured for /usr/local under /usr.
# Takes KV_SOURCE_DIR, KV_STAGE_DIR, KV_GZIP and KV_DATADIR, KV_MANDIR,
# KV_DOCDIR relative to the prefix (from install(CODE)).
foreach(dir DATADIR MANDIR DOCDIR)
  if(IS_ABSOLUTE "${KV_${dir}}")
    set(KV_FULL_${dir} "${KV_${dir}}")
  else()
    set(KV_FULL_${dir} "${CMAKE_INSTALL_PREFIX}/${KV_${dir}}")
  endif()
endforeach()

file(MAKE_DIRECTORY "${KV_STAGE_DIR}")
configure_file("${KV_SOURCE_DIR}/resources/kv.hlp" "${KV_STAGE_DIR}/kv.hlp" @ONLY)
# Compressed without a time stamp, as Debian wants man pages.
foreach(page resources/kwisvinder.1 setup/kwisvinder-setup.1)
  get_filename_component(name "${page}" NAME)
  configure_file("${KV_SOURCE_DIR}/${page}" "${KV_STAGE_DIR}/${name}" @ONLY)
  execute_process(COMMAND "${KV_GZIP}" -9n -c "${KV_STAGE_DIR}/${name}"
                  OUTPUT_FILE "${KV_STAGE_DIR}/${name}.gz"
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()

file(INSTALL DESTINATION "${KV_FULL_DATADIR}/kwisvinder" TYPE FILE FILES "${KV_STAGE_DIR}/kv.hlp")
file(INSTALL DESTINATION "${KV_FULL_MANDIR}/man1" TYPE FILE
     FILES "${KV_STAGE_DIR}/kwisvinder.1.gz" "${KV_STAGE_DIR}/kwisvinder-setup.1.gz")
