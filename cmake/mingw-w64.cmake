# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (the POSIX
# thread model, which std::thread and Qt need).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KV_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KV_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KV_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${KV_MINGW}-windres)
set(CMAKE_AR ${KV_MINGW}-gcc-ar-posix)
set(CMAKE_RANLIB ${KV_MINGW}-gcc-ranlib-posix)

# Headers, libraries and packages come from the MinGW tree and the
# cross-built prefixes in KV_WINDOWS_PREFIXES (colon-separated: our Qt and
# client library), never from the host; programs come from the host. An
# environment variable, since CMake's checks re-read this file in a fresh
# project.
string(REPLACE ":" ";" kv_prefixes "$ENV{KV_WINDOWS_PREFIXES}")
set(CMAKE_FIND_ROOT_PATH /usr/${KV_MINGW} ${kv_prefixes})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
