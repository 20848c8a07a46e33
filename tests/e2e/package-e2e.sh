#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End to end, as a new machine would see it: builds the Debian package from a
# build directory, makes a bare Debian 12 root (mmdebstrap, minbase) with a
# virtual screen, installs the package there with apt (and its recommended
# packages, the MariaDB server among them), creates a new user, starts
# Kwisvinder as that user from its menu entry, searches K?A?? in the main
# window and in "Uitgebreid zoeken" (keys typed from outside with xdotool,
# the windows read through AT-SPI as a screen reader reads them); checks that
# reconfiguring, removing, purging without the database and installing again
# keep a maintainer's word; then purges with the database and checks that
# nothing the package made is left.
#
#   tests/e2e/package-e2e.sh BUILD_DIR [WORK_DIR]
#
# Run as root; needs mmdebstrap (scripts/deps.sh installs it) and Debian's
# package registry. Takes about 10 minutes and 1.5 GB in WORK_DIR (default
# /var/tmp/kwisvinder-e2e), which it empties first. The root runs in its own
# mount, process and network namespaces: its server never meets the host's.
# KV_E2E_KEEP=1 keeps the root afterwards; KV_E2E_CACHE=DIR keeps the bare
# root as DIR/bookworm-root.tar and starts from it the next time.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
work=${2:-/var/tmp/kwisvinder-e2e}
root=$work/root
log=$work/log
started=$(date +%s)

fail() { echo "FAIL: $*" >&2; exit 1; }
phase() { printf '\n== %s (%d s)\n' "$*" $(($(date +%s) - started)); }
[ "$(id -u)" -eq 0 ] || fail "run this as root: it makes a root file system and namespaces"
command -v mmdebstrap >/dev/null || fail "mmdebstrap is not installed (scripts/deps.sh installs it)"

# Unmount whatever a phase left mounted, then remove the root unless kept.
cleanup() {
  { grep -o " $root[^ ]*" /proc/mounts || true; } | sort -r | while read -r m; do umount -l "$m" 2>/dev/null || true; done
  [ "${KV_E2E_KEEP:-0}" = 1 ] || rm -rf "$root"
}
trap cleanup EXIT
cleanup
rm -rf "$work"
mkdir -p "$work" "$log"

phase "Package"
(cd "$build" && cpack -G DEB -B "$work/package" >"$log/cpack.log" 2>&1) || { cat "$log/cpack.log"; fail "cpack failed"; }
deb=$(ls "$work"/package/kwisvinder_*.deb)
echo "$(basename "$deb"): $(du -k "$deb" | cut -f1) KB"

phase "Bare Debian 12 root"
# minbase: no init system, no desktop. What a person's desktop brings is
# added for the test: a virtual screen, the accessibility bus, xdotool.
desktop=xvfb,xauth,xdotool,x11-apps,dbus,at-spi2-core,python3-pyatspi,fonts-dejavu-core
cached=${KV_E2E_CACHE:+$KV_E2E_CACHE/bookworm-root.tar}
if [ -n "$cached" ] && [ -f "$cached" ]; then
  echo "from $cached"
  mkdir -p "$root"
  tar -x -C "$root" -f "$cached"
else
  mmdebstrap --variant=minbase --include="$desktop" bookworm "$root" \
    "deb http://deb.debian.org/debian bookworm main" \
    "deb http://deb.debian.org/debian bookworm-updates main" \
    "deb http://security.debian.org/debian-security bookworm-security main" >"$log/mmdebstrap.log" 2>&1 \
    || { tail -20 "$log/mmdebstrap.log"; fail "mmdebstrap failed"; }
  if [ -n "$cached" ]; then
    mkdir -p "$KV_E2E_CACHE"
    tar -c -C "$root" -f "$cached" .
  fi
fi
echo "root: $(du -sm "$root" | cut -f1) MB"
mkdir -p "$root/e2e"
cp "$deb" "$root/e2e/"
cp "$here/inside.sh" "$here/drive.py" "$root/e2e/"

# inroot NET COMMAND...: COMMAND in the root with its own /proc, /run, /dev
# and process namespace; NET is "host" (to download) or "own" (loopback only).
inroot() {
  local net=$1
  shift
  local flags=(--mount --pid --fork --uts --ipc --propagation private)
  [ "$net" = own ] && flags+=(--net)
  unshare "${flags[@]}" sh -c '
    root=$1; shift
    ip link set lo up 2>/dev/null || true
    mount -t proc proc "$root/proc"
    mount --rbind /dev "$root/dev"
    mount -t tmpfs -o mode=755 tmpfs "$root/run"
    mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
    exec chroot "$root" "$@"' sh "$root" "$@"
}

phase "Download what apt install brings"
cp /etc/resolv.conf "$root/etc/resolv.conf"
inroot host sh /e2e/inside.sh download "/e2e/$(basename "$deb")" 2>&1 | tee "$log/download.log" | tail -3
downloaded=$(du -sm "$root/var/cache/apt/archives" | cut -f1)
echo "downloaded: $downloaded MB"

phase "Install, search as a new user, reconfigure, remove, purge (no network)"
rc=0
inroot own sh /e2e/inside.sh run "/e2e/$(basename "$deb")" 2>&1 | tee "$log/run.log" || rc=$?
cp "$root"/e2e/out/*.xwd "$work/" 2>/dev/null || true
for f in "$work"/*.xwd; do
  [ -f "$f" ] && python3 "$here/xwd2png.py" "$f" "${f%.xwd}.png" && rm "$f"
done
grep -q '^E2E PASSED' "$log/run.log" || fail "the run in the root did not pass (log: $log/run.log)"
phase "Done"
echo "end to end passed in $(($(date +%s) - started)) s; installed root $(du -sm "$root" | cut -f1) MB; screenshots in $work"
