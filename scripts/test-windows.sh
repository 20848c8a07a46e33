#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Windows program with its tests (scripts/build-windows.sh
# --tests) and runs them under Wine on a virtual display (Xvfb), against a
# private MariaDB server on loopback TCP that this script starts in a
# temporary folder and fills with the Linux setup tool: the registry backend
# in Wine's registry, the program's windows end to end, and the installer
# in fresh Wine prefixes. Ends with ctest's closing line. See docs/windows.md.
set -euo pipefail
source "$(dirname "$0")/windows/common.sh"

OUT=${KV_WINDOWS_BUILD:-$ROOT/build-windows}
WINE=${WINE:-/usr/lib/wine/wine64}
total_start=$SECONDS

# The setup tool below is the Linux one: it needs the Linux build's packages
# and the dictionaries it reads the meanings from.
step "packages" bash "$ROOT/scripts/deps.sh"
install_windows_packages
step "Windows build" bash "$ROOT/scripts/build-windows.sh" --tests

export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$ROOT}
host_setup() {
  cmake -S "$ROOT" -B "$OUT/host" -DCMAKE_BUILD_TYPE=Release -DKV_BUILD_TESTS=OFF \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
  nice -n 10 cmake --build "$OUT/host" --target kwisvinder-setup -j "$(nproc)"
}
step "setup tool (Linux)" host_setup

work=$(mktemp -d /tmp/kv-windows-test.XXXXXX)
server_pid=
xvfb_pid=
cleanup() {
  local status=$?
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  for prefix in "$work"/prefix*; do
    [ -d "$prefix" ] && WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
  done
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
  exit $status
}
trap cleanup EXIT

# A display of our own.
display=
for n in $(seq 90 120); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
    display=":$n"
    break
  fi
done
[ -n "$display" ] || { echo "No free X display between :90 and :120." >&2; exit 1; }
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=$display

# The server: a fresh data folder, loopback TCP on a free port, the general
# log as a table the tests read.
start_server() {
  mkdir -p "$work/db"
  mariadb-install-db --no-defaults --user=root --datadir="$work/db/data" --auth-root-authentication-method=normal \
    --force --skip-test-db >"$work/db/install.log" 2>&1
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  mariadbd --no-defaults --user=root --datadir="$work/db/data" --socket="$work/db/sock" --port="$port" \
    --bind-address=127.0.0.1 --skip-name-resolve --skip-log-bin --pid-file="$work/db/pid" \
    --character-set-server=utf8mb4 --collation-server=utf8mb4_unicode_520_ci \
    --general-log=1 --log-output=TABLE --log-error="$work/db/error.log" &
  server_pid=$!
  for _ in $(seq 1 180); do
    mariadb --no-defaults --socket="$work/db/sock" -uroot -e 'SELECT 1' >/dev/null 2>&1 && return 0
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.5
  done
  cat "$work/db/error.log" >&2
  return 1
}
step "server" start_server

# The word table, the meanings and the search table, as the setup tool makes
# them on Linux, for a few words; the accounts the tests use over TCP.
fill_server() {
  local setup=$OUT/host/setup/kwisvinder-setup admin=(--admin-socket "$work/db/sock" --admin-user root)
  printf '%s\n' krant kraag kraai kraal kraan knaap kwaad kwaal kwark klaar klauw dagblad courant nieuws \
    boek hond huis vogel >"$work/words.txt"
  echo "lees-$RANDOM-$RANDOM" >"$work/password"
  "$setup" database --user kwisvinder --password-file "$work/password" --account-host % "${admin[@]}"
  "$setup" import "$work/words.txt" "${admin[@]}"
  "$setup" betekenissen "${admin[@]}"
  "$setup" gangbaarheid --allow-fewer "${admin[@]}"
  admin_password="beheer-$RANDOM-$RANDOM"
  mariadb --no-defaults --socket="$work/db/sock" -uroot -e \
    "CREATE USER beheer@'%' IDENTIFIED BY '$admin_password'; GRANT ALL PRIVILEGES ON *.* TO beheer@'%';"
}
step "words and meanings" fill_server

# Windows finds the DLLs the tests link on its PATH: Qt's, the client
# library's and the compiler's runtime.
source "$OUT/toolchain.env"
export WINEPREFIX=$work/prefix-tests WINEDEBUG=-all
new_prefix() {
  "$WINE" wineboot -i >/dev/null 2>&1
  wineserver -w
}
step "Wine prefix" new_prefix
winpath() { "$WINE" winepath -w "$1" 2>/dev/null; }
runtime=$(dirname "$("$MINGW-g++-posix" -print-file-name=libstdc++-6.dll)")
WINEPATH="$(winpath "$QT_PREFIX/bin");$(winpath "$MARIADB_PREFIX/lib/mariadb");$(winpath "$runtime");$(winpath /usr/$MINGW/lib)"
export WINEPATH
export KV_TEST_HOST=127.0.0.1 MYSQL_TCP_PORT=$port KV_TEST_USER=kwisvinder KV_TEST_PASSWORD
KV_TEST_PASSWORD=$(cat "$work/password")
export KV_TEST_ADMIN_USER=beheer KV_TEST_ADMIN_PASSWORD=$admin_password
# The installer's test makes prefixes of its own beside this one.
export KV_TEST_WORK=$work KV_WINDOWS_BUILD=$OUT

echo "== tests (Windows build: $((SECONDS - total_start)) s so far)"
cd "$OUT/build"
ctest --output-on-failure --timeout 600
