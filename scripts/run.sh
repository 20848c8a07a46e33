#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets up everything Kwisvinder needs on this machine and starts it:
# packages, an optimised build installed like any desktop program (KV_PREFIX,
# default /usr/local), Debian's MariaDB service, the database with the Dutch
# words, their meanings and counts, and the configuration of the machine,
# which every user reads who has none of their own (as the Debian package
# sets it up). A second run reuses all of it.
#
#   bash scripts/run.sh [--no-start] [-- program arguments]
#
# Run as root or with sudo. The invoking user (root without sudo) also gets an
# account that adds words, in a hive of their own; the program runs as that
# user.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KV_RELEASE_DIR:-$root/build-release}
prefix=${KV_PREFIX:-/usr/local}
words=/usr/share/dict/dutch
start=1

while [ $# -gt 0 ]; do
  case $1 in
    --no-start) start=0; shift ;;
    --) shift; break ;;
    -h|--help) sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "run.sh: unknown option $1 (try --help)" >&2; exit 2 ;;
  esac
done

if [ "$(id -u)" -ne 0 ]; then
  echo "run.sh: run this as root (or with sudo): it installs packages and sets up the database server." >&2
  exit 1
fi

step() { printf '\n== %s\n' "$*"; }

step "Packages"
"$root/scripts/deps.sh"

step "Build (Release) in $build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DKV_BUILD_TESTS=OFF -DKV_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target kwisvinder kwisvinder-setup

step "Install into $prefix"
cmake --install "$build" >"$build/install.log" 2>&1 \
  || { cat "$build/install.log" >&2; echo "run.sh: installing into $prefix failed." >&2; exit 1; }
echo "Installed; the files are listed in $build/install_manifest.txt."
# Menus and icon themes read these caches where the tools exist.
if command -v update-desktop-database >/dev/null; then
  update-desktop-database -q "$prefix/share/applications" || true
fi
if command -v gtk-update-icon-cache >/dev/null; then
  gtk-update-icon-cache -q -f -t "$prefix/share/icons/hicolor" || true
fi
program=$prefix/bin/kwisvinder
setup=$prefix/bin/kwisvinder-setup
if [ ! -x "$program" ] || [ ! -x "$setup" ]; then
  echo "run.sh: the install left no $program or $setup." >&2
  exit 1
fi

step "MariaDB server"
socket=/run/mysqld/mysqld.sock
answers() { mariadb-admin --protocol=socket --socket="$socket" ping >/dev/null 2>&1; }
if answers; then
  echo "Already running."
elif [ -d /run/systemd/system ]; then
  # Enabled, so it is back after a reboot too.
  systemctl enable --now mariadb
else
  # No systemd (a container): the init script starts a server that outlives
  # this script, until the machine or container stops.
  service mariadb start || /etc/init.d/mariadb start
fi
for _ in $(seq 1 60); do
  answers && break
  sleep 1
done
answers || { echo "run.sh: the MariaDB server does not answer on $socket." >&2; exit 1; }

step "Database, accounts, words and the machine's configuration"
# For every user of the machine, now or later: an account that only reads,
# in the machine's hive (/etc/xdg/kwisvinder/registry.reg).
"$setup" all --machine --words "$words"

# The invoking user (root without sudo) keeps an account that adds words, in
# their own hive, which the program reads instead of the machine's.
maintainer=${SUDO_USER:-root}
hive_option=()
[ -n "${KWISVINDER_REGISTRY:-}" ] && hive_option=(--hive "$KWISVINDER_REGISTRY")
"$setup" beheerder --owner "$maintainer" "${hive_option[@]}"
as_user=()
if [ "$maintainer" != root ]; then
  as_user=(runuser -u "$maintainer" -- env HOME="$(getent passwd "$maintainer" | cut -d: -f6)")
fi

# The program finds a hive at the default place by itself; only one named
# through KWISVINDER_REGISTRY has to be named again when it starts.
registry_env=()
[ -n "${KWISVINDER_REGISTRY:-}" ] && registry_env=(KWISVINDER_REGISTRY="$KWISVINDER_REGISTRY")
# By name when the prefix is on PATH, as the menu starts it.
command_name=$program
[ "$(command -v kwisvinder 2>/dev/null)" = "$program" ] && command_name=kwisvinder
run_hint="${registry_env[*]:+${registry_env[*]} }$command_name"
if [ "$start" -eq 0 ]; then
  step "Ready"
  echo "Start Kwisvinder from the desktop's menu, or with: $run_hint"
  exit 0
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  step "Ready, but there is no display"
  cat <<EOF
Kwisvinder is a desktop program and needs a screen: neither DISPLAY nor
WAYLAND_DISPLAY is set here. Everything is set up and installed; start it
later from a desktop session's menu, or with:
  $run_hint
or without a desktop, on a virtual screen:
  ${registry_env[*]:+${registry_env[*]} }xvfb-run -a $command_name
  ${registry_env[*]:+${registry_env[*]} }QT_QPA_PLATFORM=vnc:size=800x600 $command_name
and, for the second, connect a VNC viewer to port 5900 of this machine.
EOF
  exit 0
fi

step "Starting Kwisvinder"
exec "${as_user[@]}" env "${registry_env[@]}" "$program" "$@"
