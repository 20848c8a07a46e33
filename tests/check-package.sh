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
expect_field Recommends "mariadb-server, qt6-translations-l10n"
# Worked out by dpkg-shlibdeps from the programs' libraries, with versions.
depends=$(field Depends)
for lib in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libmariadb3; do
  [[ ", $depends" == *", $lib (>= "* ]] || fail "Depends lacks a versioned $lib: $depends"
done
# What the maintainer scripts read to set the computer up.
for need in wdutch dict-freedict-nld-eng dict-freedict-nld-spa dict-freedict-nld-deu "debconf (>= 0.5) | debconf-2.0"; do
  [[ ", $depends," == *", $need,"* ]] || fail "Depends lacks $need: $depends"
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
         usr/share/doc/kwisvinder/copyright usr/share/doc/kwisvinder/changelog.gz \
         usr/share/kwisvinder/Frog.mbt.1.0.lex; do
  grep -qx "$f" "$work/package.list" || fail "$f is not in the package"
done
# The maintainer scripts, executable, with the question asked at purge and
# the triggers that set up a server arriving later.
dpkg-deb -e "$deb" "$work/control"
for f in postinst postrm; do
  [ -x "$work/control/$f" ] || fail "no executable $f in the package"
  sh -n "$work/control/$f" || fail "$f is not valid sh"
done
grep -q '^Template: kwisvinder/purge-database$' "$work/control/templates" || fail "no purge question in templates"
grep -qx 'interest-noawait /usr/sbin/mariadbd' "$work/control/triggers" || fail "no trigger on the server"
# Help and man pages name the paths the package installs, not the build's.
dpkg-deb -x "$deb" "$work/unpacked"
grep -q '/usr/share/doc/kwisvinder/copyright' "$work/unpacked/usr/share/kwisvinder/kv.hlp" \
  || fail "the help does not name /usr/share/doc/kwisvinder/copyright"
for page in kwisvinder kwisvinder-setup; do
  text=$(gzip -dc "$work/unpacked/usr/share/man/man1/$page.1.gz")
  [[ $text != *"@"KV_* ]] || fail "man page $page has a path left unmade"
done
gzip -dc "$work/unpacked/usr/share/man/man1/kwisvinder.1.gz" | grep -q '^\.I /usr/share/kwisvinder/kv.hlp$' \
  || fail "man kwisvinder does not name /usr/share/kwisvinder/kv.hlp"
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
