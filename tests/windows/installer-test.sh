#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The installer in a fresh Wine prefix: a silent install makes the program's
# folder, its Start-menu entry, its entry in the list of programs and the
# stored configurations; the installed program, pointed at the test server,
# searches K?A?? there; the uninstaller removes the program and keeps the
# configurations unless asked to remove them too. Run by ctest from
# scripts/test-windows.sh, which provides the display and the server.
set -euo pipefail

WINE=${WINE:-/usr/lib/wine/wine64}
OUT=${KV_WINDOWS_BUILD:?scripts/test-windows.sh sets KV_WINDOWS_BUILD}
installer=$(ls "$OUT"/installer/kwisvinder-*-setup.exe)
export WINEPREFIX=${KV_TEST_WORK:?}/prefix-installer WINEDEBUG=-all
rm -rf "$WINEPREFIX"
"$WINE" wineboot -i >/dev/null 2>&1
wineserver -w

failures=0
check() {
  local what=$1
  shift
  if "$@"; then
    echo "PASS   : $what"
  else
    echo "FAIL!  : $what"
    failures=$((failures + 1))
  fi
}

key='HKLM\Software\Morvek\Kwisvinder\Parameters\mySQL'
# "name|type|data" for each value of a key, one a line.
values() {
  "$WINE" reg query "$1" 2>/dev/null | tr -d '\r' |
    sed -n 's/^ \{4\}\([^ ]*\) \{4\}\(REG_[A-Z_]*\) \{4\}\?\(.*\)$/\1|\2|\3/p'
}
has_value() { values "$1" | grep -qxF "$2"; }

program_dir=$WINEPREFIX/drive_c/Program\ Files/Kwisvinder
start_menu=$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs/Kwisvinder.lnk
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kwisvinder'

install_silently() {
  "$WINE" "$installer" /S "$@"
  wineserver -w
}
uninstall_silently() {
  "$WINE" 'C:\Program Files\Kwisvinder\uninstall.exe' /S "$@"
  wineserver -w
}

check "silent install" install_silently
check "the program under Program Files" test -f "$program_dir/kwisvinder.exe"
check "its help beside it" test -f "$program_dir/kv.hlp"
check "Qt's windows plugin beside it" test -f "$program_dir/platforms/qwindows.dll"
check "the Start-menu entry Kwisvinder" test -f "$start_menu"
check "in Windows' list of programs" has_value "$uninstall_key" 'DisplayName|REG_SZ|Kwisvinder'
check "the active configuration is 1" has_value "$key" 'Configuratie|REG_SZ|1'
check "configuration 1 named as on Linux" has_value "$key" 'Naam1|REG_SZ|Lokale server'
check "configuration 1 on this computer" has_value "$key\\1" 'Host|REG_SZ|localhost'
check "with the program's account" has_value "$key\\1" 'User|REG_SZ|kwisvinder'
for n in 2 3 4 5; do
  check "name $n, empty" has_value "$key" "Naam$n|REG_SZ|"
  for v in Host User Password; do
    check "configuration $n: $v, empty" has_value "$key\\$n" "$v|REG_SZ|"
  done
done

# The installed program, configuration 1 on the test server, searched by the
# keys a person presses: the count, the letters K and A, Alt+Z.
if [ -n "${KV_TEST_HOST:-}" ]; then
  "$WINE" reg add "$key\\1" /v Host /t REG_SZ /d "$KV_TEST_HOST" /f >/dev/null
  "$WINE" reg add "$key\\1" /v Password /t REG_SZ /d "$KV_TEST_PASSWORD" /f >/dev/null
  "$WINE" reg add "$key\\1" /v User /t REG_SZ /d "$KV_TEST_USER" /f >/dev/null
  admin=(mariadb --no-defaults -h 127.0.0.1 -P "$MYSQL_TCP_PORT" -u "$KV_TEST_ADMIN_USER" -p"$KV_TEST_ADMIN_PASSWORD" -N -B)
  "${admin[@]}" -e 'TRUNCATE TABLE mysql.general_log'
  "$WINE" 'C:\Program Files\Kwisvinder\kwisvinder.exe' &
  program=$!
  searched() {
    local window
    window=$(xdotool search --sync --onlyvisible --name '^Kwisvinder$' | head -1) || return 1
    # The splash window goes by itself after three seconds.
    sleep 4
    xdotool windowfocus --sync "$window"
    xdotool key --delay 150 alt+a ctrl+a 5 alt+1 k alt+3 a alt+z
    for _ in $(seq 1 60); do
      "${admin[@]}" -e "SELECT argument FROM mysql.general_log WHERE argument LIKE 'SELECT * FROM kvls%'" |
        grep -qF "SELECT * FROM kvls WHERE woord LIKE 'K_A__' ORDER BY woord" && return 0
      sleep 0.5
    done
    return 1
  }
  check "the installed program's search reaches the server" searched
  if [ -n "${KV_SHOTS:-}" ]; then
    sleep 2
    import -window root "$KV_SHOTS/installed-search.png"
  fi
  kill "$program" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  wineserver -w
fi

check "silent uninstall" uninstall_silently
check "the program is gone" test ! -e "$program_dir/kwisvinder.exe"
check "its folder too" test ! -e "$program_dir"
check "the Start-menu entry is gone" test ! -e "$start_menu"
check "gone from the list of programs" bash -c "! $(printf %q "$WINE") reg query '$uninstall_key' >/dev/null 2>&1"
check "the configurations are kept" has_value "$key" 'Naam1|REG_SZ|Lokale server'

check "installed again" install_silently
check "the kept configuration is used again" has_value "$key" 'Configuratie|REG_SZ|1'
if [ -n "${KV_TEST_HOST:-}" ]; then
  check "with the server it was pointed at" has_value "$key\\1" "Host|REG_SZ|$KV_TEST_HOST"
fi
check "uninstall, removing the configurations" uninstall_silently /VERWIJDERINSTELLINGEN
check "the configurations are gone" bash -c "! $(printf %q "$WINE") reg query 'HKLM\\Software\\Morvek\\Kwisvinder' >/dev/null 2>&1"

echo "installer: $failures failed"
[ "$failures" -eq 0 ]
