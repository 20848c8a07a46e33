# SPDX-License-Identifier: GPL-3.0-or-later
# The MariaDB client library cross-built for Windows (scripts/build-windows.sh)
# has no pkg-config file. It becomes the same imported target pkg-config
# makes on Linux, so every link line names it alike.
find_path(KV_MARIADB_INCLUDE_DIR mysql.h PATH_SUFFIXES mariadb REQUIRED)
find_library(KV_MARIADB_IMPLIB NAMES libmariadb PATH_SUFFIXES mariadb REQUIRED)
get_filename_component(kv_mariadb_dir ${KV_MARIADB_IMPLIB} DIRECTORY)
set(KV_MARIADB_DLL ${kv_mariadb_dir}/libmariadb.dll)
if(NOT EXISTS ${KV_MARIADB_DLL})
  message(FATAL_ERROR "libmariadb.dll is missing beside ${KV_MARIADB_IMPLIB}")
endif()
add_library(PkgConfig::MARIADB SHARED IMPORTED)
set_target_properties(PkgConfig::MARIADB PROPERTIES
  IMPORTED_IMPLIB ${KV_MARIADB_IMPLIB}
  IMPORTED_LOCATION ${KV_MARIADB_DLL}
  INTERFACE_INCLUDE_DIRECTORIES ${KV_MARIADB_INCLUDE_DIR})
