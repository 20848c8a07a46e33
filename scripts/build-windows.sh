#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-builds Kwisvinder for 64-bit Windows on Debian: Qt (Core, Gui,
# Widgets, Test and the windows platform plugin) and the MariaDB client
# library from Debian's own sources, cached; then kwisvinder.exe with what it
# needs beside it in build-windows/dist/, and its installer in
# build-windows/installer/. The first run takes over an hour on two cores
# (Qt); later runs reuse the cache. See docs/windows.md.
#
#   bash scripts/build-windows.sh [--toolchain-only] [--tests]
#
# --toolchain-only stops after the cached parts; --tests also builds the test
# programs (scripts/test-windows.sh passes it).
set -euo pipefail
source "$(dirname "$0")/windows/common.sh"

toolchain_only=0
with_tests=0
for arg in "$@"; do
  case $arg in
    --toolchain-only) toolchain_only=1 ;;
    --tests) with_tests=1 ;;
    *) echo "Unknown option: $arg" >&2; exit 2 ;;
  esac
done

export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$ROOT}
JOBS=${KV_WINDOWS_JOBS:-$(nproc)}
total_start=$SECONDS

step "packages" install_windows_packages
step "source lists" bash -c "source '$ROOT/scripts/windows/common.sh'; write_source_entries; private_apt update -qq"

# The host's Qt tools (moc, uic, rcc) build the Windows Qt and the program,
# so the source must be the host's very version.
host_qt=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools)
QT_VERSION=$(source_version qt6-base)
if [ "${host_qt#*:}" != "${QT_VERSION#*:}" ]; then
  echo "Debian offers qt6-base $QT_VERSION, but the host's Qt tools are $host_qt; update the host (apt-get upgrade qt6-base-dev-tools) so they match." >&2
  exit 1
fi
MARIADB_VERSION=$(source_version mariadb)
GCC_VERSION=$(gcc_version)
QT_PREFIX=$CACHE_ROOT/qt-${QT_VERSION#*:}-mingw-$GCC_VERSION-r$RECIPE
MARIADB_PREFIX=$CACHE_ROOT/mariadb-${MARIADB_VERSION#*:}-mingw-$GCC_VERSION-r$RECIPE
export QT_PREFIX MARIADB_PREFIX
export KV_WINDOWS_PREFIXES=$QT_PREFIX:$MARIADB_PREFIX

build_qt() {
  local src=$CACHE_ROOT/src/qt6-base-${QT_VERSION#*:}
  fetch_source qt6-base "$QT_VERSION" "$src"
  # Two changes to the windows plugin, each harmless when made again:
  # Debian's source leaves out Wacom's tablet headers (their licence allows
  # no changes), which the plugin includes for tablets, so it goes without
  # tablet input; and its DirectWrite font database exists in Qt Gui only
  # with Direct2D, which is off, so it keeps the default GDI one.
  local plugin=("$src"/qt6-base-*/src/plugins/platforms/windows)
  sed -i 's/QT_CONFIG(tabletevent)/0/' "$plugin"/qwindowscontext.cpp "$plugin"/qwindowspointerhandler.h \
    "$plugin"/qwindowspointerhandler.cpp
  sed -i 's/CONDITION QT_FEATURE_tabletevent$/CONDITION FALSE/' "$plugin"/CMakeLists.txt
  sed -i 's/^#if QT_CONFIG(directwrite3)$/#if QT_CONFIG(directwrite3) \&\& QT_CONFIG(direct2d)/' "$plugin"/qwindowsintegration.cpp
  # An interrupted build goes on where it stopped.
  local build=$CACHE_ROOT/build/qt-${QT_VERSION#*:}
  rm -rf "$QT_PREFIX"
  # -O1 rather than Qt's -O3: a far shorter build on two cores, and a
  # program of windows and lists does not feel the difference.
  # Only what the program and its tests use: no SQL drivers, no network, no
  # OpenGL, no D-Bus, no FreeType or HarfBuzz (Windows draws and shapes the
  # text itself); Qt's bundled zlib, PCRE2 and libpng, since MinGW has none.
  cmake -S "$src"/qt6-base-*/ -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN_FILE" \
    -DCMAKE_BUILD_TYPE=Release \
    -DQT_USE_DEFAULT_CMAKE_OPTIMIZATION_FLAGS=ON \
    "-DCMAKE_C_FLAGS_RELEASE=-O1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELEASE=-O1 -DNDEBUG" \
    -DCMAKE_INSTALL_PREFIX="$QT_PREFIX" \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DBUILD_SHARED_LIBS=ON \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DQT_BUILD_TOOLS_WHEN_CROSSCOMPILING=OFF \
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF \
    -DFEATURE_opengl=OFF -DINPUT_opengl=no -DFEATURE_vulkan=OFF \
    -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF \
    -DFEATURE_testlib=ON -DFEATURE_gui=ON -DFEATURE_widgets=ON \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF \
    -DFEATURE_system_jpeg=OFF -DFEATURE_jpeg=OFF \
    -DFEATURE_freetype=OFF -DFEATURE_harfbuzz=OFF \
    -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF \
    -DFEATURE_system_doubleconversion=OFF \
    -DFEATURE_sql_odbc=OFF -DFEATURE_sql_sqlite=OFF \
    -DFEATURE_direct2d=OFF -DFEATURE_accessibility=ON
  nice -n 10 cmake --build "$build" -j "$JOBS"
  cmake --install "$build"
  touch "$QT_PREFIX/.complete"
}

if [ -f "$QT_PREFIX/.complete" ]; then
  echo "== Qt $QT_VERSION for Windows: cached in $QT_PREFIX"
else
  step "Qt $QT_VERSION for Windows" build_qt
fi

build_mariadb() {
  local src=$CACHE_ROOT/src/mariadb-${MARIADB_VERSION#*:}
  fetch_source mariadb "$MARIADB_VERSION" "$src"
  local build=$CACHE_ROOT/build/mariadb-${MARIADB_VERSION#*:}
  rm -rf "$MARIADB_PREFIX"
  # Connector/C alone, with Windows' own TLS (Schannel), so no OpenSSL is
  # needed; the login methods the program allows are built in, the rest
  # (and everything needing curl or Kerberos) left out.
  cmake -S "$src"/mariadb-*/libmariadb -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN_FILE" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$MARIADB_PREFIX" \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache \
    -DWITH_SSL=SCHANNEL -DWITH_UNIT_TESTS=OFF -DWITH_EXTERNAL_ZLIB=OFF -DWITH_CURL=OFF \
    -DWITH_ICONV=OFF -DWITH_DYNCOL=OFF -DWITH_MYSQLCOMPAT=OFF \
    -DCLIENT_PLUGIN_CLIENT_ED25519=STATIC -DCLIENT_PLUGIN_MYSQL_NATIVE_PASSWORD=STATIC \
    -DCLIENT_PLUGIN_CACHING_SHA2_PASSWORD=OFF -DCLIENT_PLUGIN_SHA256_PASSWORD=OFF \
    -DCLIENT_PLUGIN_DIALOG=OFF -DCLIENT_PLUGIN_MYSQL_CLEAR_PASSWORD=OFF \
    -DCLIENT_PLUGIN_AUTH_GSSAPI_CLIENT=OFF -DCLIENT_PLUGIN_REMOTE_IO=OFF \
    -DCLIENT_PLUGIN_PVIO_NPIPE=STATIC -DCLIENT_PLUGIN_PVIO_SHMEM=STATIC \
    -DCLIENT_PLUGIN_MYSQL_OLD_PASSWORD=OFF
  nice -n 10 cmake --build "$build" -j "$JOBS"
  cmake --install "$build"
  touch "$MARIADB_PREFIX/.complete"
}

if [ -f "$MARIADB_PREFIX/.complete" ]; then
  echo "== MariaDB Connector/C $MARIADB_VERSION for Windows: cached in $MARIADB_PREFIX"
else
  step "MariaDB Connector/C $MARIADB_VERSION for Windows" build_mariadb
fi

# For scripts/test-windows.sh: where the cached parts are.
mkdir -p "${KV_WINDOWS_BUILD:-$ROOT/build-windows}"
printf 'QT_PREFIX=%q\nMARIADB_PREFIX=%q\n' "$QT_PREFIX" "$MARIADB_PREFIX" >"${KV_WINDOWS_BUILD:-$ROOT/build-windows}/toolchain.env"

[ "$toolchain_only" = 1 ] && { echo "== toolchain: $((SECONDS - total_start)) s"; exit 0; }

# The program, its tests when asked for, and the folder the installer takes.
OUT=${KV_WINDOWS_BUILD:-$ROOT/build-windows}
build_program() {
  local version
  version=$(sed -n 's/^project(Kwisvinder VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")
  cmake -S "$ROOT" -B "$OUT/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN_FILE" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_PREFIX_PATH="$QT_PREFIX;$MARIADB_PREFIX" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    -DCMAKE_CROSSCOMPILING_EMULATOR="${WINE:-/usr/lib/wine/wine64}" \
    -DKV_BUILD_TESTS=$([ "$with_tests" = 1 ] && echo ON || echo OFF) >/dev/null
  nice -n 10 cmake --build "$OUT/build" -j "$JOBS"
  rm -rf "$OUT/dist"
  cmake --install "$OUT/build" --prefix "$OUT/dist" >/dev/null
  "$MINGW-strip" "$OUT"/dist/*.exe "$OUT"/dist/*.dll "$OUT"/dist/*/*.dll
  echo "$version" >"$OUT/version"
}

build_installer() {
  local version product
  version=$(cat "$OUT/version")
  product=${version%.*}
  mkdir -p "$OUT/installer"
  # What the uninstaller removes: each file the installer copies, then each
  # folder, deepest first.
  local list=$OUT/installer/files.nsh
  (
    cd "$OUT/dist"
    find . -type f | sort | sed 's|^\./||; s|/|\\|g; s|.*|  Delete "$INSTDIR\\&"|'
    find . -mindepth 1 -type d | sort -r | sed 's|^\./||; s|/|\\|g; s|.*|  RMDir "$INSTDIR\\&"|'
  ) >"$list"
  rm -f "$OUT"/installer/*.exe
  makensis -V2 -INPUTCHARSET UTF8 \
    -DVERSION="$version" -DPRODUCT_VERSION="$product" \
    -DDIST="$OUT/dist" -DFILELIST="$list" -DICON="$ROOT/resources/kwisvinder.ico" \
    -DOUTFILE="$OUT/installer/kwisvinder-$product-setup.exe" \
    "$ROOT/resources/installer.nsi"
}

step "kwisvinder.exe" build_program
step "installer" build_installer
echo "== program: $OUT/dist/kwisvinder.exe"
echo "== installer: $(ls "$OUT"/installer/*.exe) ($(du -k "$OUT"/installer/*.exe | cut -f1) kB)"
echo "== total: $((SECONDS - total_start)) s"
