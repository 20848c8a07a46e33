#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs, from Debian's packages, everything Kwisvinder needs to build, run
# and test. Quick when everything is already there.
set -euo pipefail

packages=(
  # build
  cmake g++ make pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev libmariadb-dev
  # the server, its client, the Dutch word list and Qt's own texts in Dutch
  mariadb-server mariadb-client wdutch qt6-translations-l10n
  # meanings and translations for "Uitgebreid zoeken" (dictd files), and zlib to read them
  dict-freedict-nld-bul dict-freedict-nld-ell dict-freedict-nld-fin dict-freedict-nld-ind
  dict-freedict-nld-ita dict-freedict-nld-lat dict-freedict-nld-lit dict-freedict-nld-pol
  dict-freedict-nld-por dict-freedict-nld-rus dict-freedict-nld-spa dict-freedict-nld-swe
  dict-freedict-nld-eng dict-freedict-nld-fra dict-freedict-nld-deu zlib1g-dev
  # running without a desktop, fonts close to the original's
  xvfb xauth fonts-liberation fontconfig
  # checks: desktop entry, AppStream data, Windows resource script, the
  # Debian package (dependencies and lint), sanitizers and fuzzing
  desktop-file-utils appstream binutils-mingw-w64-x86-64 dpkg-dev lintian clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${missing[*]}" >&2
  echo "Run this as root (or with sudo) so they can be installed." >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# Debian's maintainer scripts must not start a server here: tests start their own.
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
