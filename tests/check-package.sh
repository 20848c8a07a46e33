#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from a build directory with CPack and checks it:
# its name and control fields, that it holds exactly the files cmake --install
# puts under /usr, and that lintian finds no error in it.
#   check-package.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2

for tool in cpack dpkg-deb dpkg-shlibdeps lintian; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/deps.sh installs it)"; exit 1; }
done

work=$build/package-check
rm -rf "$work"
mkdir -p "$work"
fail() { echo "FAIL: $*"; exit 1; }

(cd "$build" && cpack -G DEB -B "$work" >"$work/cpack.log" 2>&1) \
  || { cat "$work/cpack.log"; fail "cpack failed"; }

arch=$(dpkg --print-architecture)
deb=$work/kwisvinder_${version}_${arch}.deb
[ -f "$deb" ] || fail "no $(basename "$deb") in $work: $(ls "$work")"

field() { dpkg-deb -f "$deb" "$1"; }
expect_field() {
  local name=$1 want=$2 got
  got=$(field "$name")
  [ "$got" = "$want" ] || fail "$name is '$got', expected '$want'"
}
expect_field Package kwisvinder
expect_field Version "$version"
expect_field Architecture "$arch"
expect_field Section misc
expect_field Recommends "mariadb-server, wdutch, qt6-translations-l10n"
# Worked out by dpkg-shlibdeps from the programs' libraries, with versions.
depends=$(field Depends)
for lib in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libmariadb3; do
  [[ ", $depends" == *", $lib (>= "* ]] || fail "Depends lacks a versioned $lib: $depends"
done
[[ $(field Maintainer) =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer is not 'Name <address>': $(field Maintainer)"
description=$(field Description)
[ "$(head -1 <<<"$description")" = "Dutch crossword helper" ] || fail "summary: $description"
[ "$(wc -l <<<"$description")" -gt 3 ] || fail "no extended description: $description"

# The package's files against what cmake --install puts under /usr.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $NF }' | sed 's|^\./||' | sort >"$work/package.list"
DESTDIR=$work/staged cmake --install "$build" --prefix /usr >/dev/null
(cd "$work/staged" && find . ! -type d | sed 's|^\./||' | sort) >"$work/install.list"
diff -u "$work/install.list" "$work/package.list" >"$work/lists.diff" \
  || { cat "$work/lists.diff"; fail "the package's files differ from cmake --install's (- install, + package)"; }
for f in usr/bin/kwisvinder usr/bin/kwisvinder-setup usr/share/kwisvinder/kv.hlp \
         usr/share/applications/nl.morvek.Kwisvinder.desktop \
         usr/share/icons/hicolor/scalable/apps/nl.morvek.Kwisvinder.svg \
         usr/share/icons/hicolor/256x256/apps/nl.morvek.Kwisvinder.png \
         usr/share/metainfo/nl.morvek.Kwisvinder.metainfo.xml \
         usr/share/doc/kwisvinder/copyright usr/share/doc/kwisvinder/changelog.gz; do
  grep -qx "$f" "$work/package.list" || fail "$f is not in the package"
done
# Everything belongs to root and nothing is writable by others.
if dpkg-deb -c "$deb" | awk '$2 != "root/root" || $1 ~ /^.{8}w/ { bad = 1; print } END { exit !bad }'; then
  fail "files not owned by root or writable by anyone"
fi

# lintian: errors fail; warnings are shown for whoever reads the log.
rc=0
lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || rc=$?
cat "$work/lintian.log"
grep -q '^E: ' "$work/lintian.log" && fail "lintian reports errors"
[ "$rc" -eq 0 ] || fail "lintian exited with $rc"
echo "package $(basename "$deb") checked"
