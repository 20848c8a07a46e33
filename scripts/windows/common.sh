# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by build-windows.sh and test-windows.sh: the packages, the versions
# and the cache they share. Cross-built parts live under
# ~/.cache/kwisvinder-windows/<versions>/ and are rebuilt only when one of
# the versions in that name changes.

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
CACHE_ROOT=${KV_WINDOWS_CACHE:-$HOME/.cache/kwisvinder-windows}
MINGW=x86_64-w64-mingw32
TOOLCHAIN_FILE=$ROOT/cmake/mingw-w64.cmake
# Bumped when the way a cached part is built changes, so old caches are not reused.
RECIPE=1

windows_packages=(
  # the cross compiler (POSIX threads, for std::thread) and its runtime
  g++-mingw-w64-x86-64-posix mingw-w64
  # Qt's and the client library's build; the host's Qt tools serve the cross build
  cmake ninja-build ccache dpkg-dev qt6-base-dev qt6-base-dev-tools qt6-translations-l10n
  # the installer, Windows under Linux, a display without a screen, screenshots
  nsis wine64 wine xvfb xauth xdotool imagemagick
  # the tests' server and the fonts the windows use
  mariadb-server mariadb-client fonts-liberation
)

# Prints how long the named step took.
step() {
  local name=$1
  shift
  local start=$SECONDS
  echo "== $name"
  "$@"
  echo "== $name: $((SECONDS - start)) s"
}

install_windows_packages() {
  local missing=() p
  for p in "${windows_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages: ${missing[*]}; run this as root (or with sudo) to install them." >&2
    exit 1
  fi
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
}

# Debian source packages come through a private apt folder: the machine's own
# Debian mirrors, as deb-src entries in a list of our own, never in the
# machine's sources.
APT_DIR=$CACHE_ROOT/apt
private_apt() {
  apt-get -o APT::Sandbox::User=root -o Dir::Etc::SourceList=/dev/null \
    -o Dir::Etc::SourceParts="$APT_DIR/sources.list.d" \
    -o Dir::State::Lists="$APT_DIR/lists" \
    -o Dir::Cache="$APT_DIR/cache" "$@"
}
private_apt_cache() {
  apt-cache -o Dir::Etc::SourceList=/dev/null \
    -o Dir::Etc::SourceParts="$APT_DIR/sources.list.d" \
    -o Dir::State::Lists="$APT_DIR/lists" \
    -o Dir::Cache="$APT_DIR/cache" "$@"
}

# Turns the machine's Debian "deb" entries (one-line and deb822 alike) into
# "deb-src" entries of our own.
write_source_entries() {
  mkdir -p "$APT_DIR/sources.list.d" "$APT_DIR/lists/partial" "$APT_DIR/cache/archives/partial"
  local out=$APT_DIR/sources.list.d/kwisvinder-src.list
  : >"$out.new"
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -n 's/^[[:space:]]*deb[[:space:]]\+\(\[[^]]*\][[:space:]]\+\)\?\(\S*debian\S*\)/deb-src \1\2/p' "$f" >>"$out.new"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk '
      function flush() {
        if (types ~ /(^| )deb( |$)/ && uris ~ /debian/)
          for (i = 1; i <= nu; i++) for (j = 1; j <= ns; j++)
            print "deb-src " (signed != "" ? "[signed-by=" signed "] " : "") u[i] " " s[j] " " comps
        types = uris = comps = signed = ""; nu = ns = 0
      }
      /^[[:space:]]*$/ { flush(); next }
      /^Types:/ { sub(/^Types:[[:space:]]*/, ""); types = $0 }
      /^URIs:/ { sub(/^URIs:[[:space:]]*/, ""); uris = $0; nu = split($0, u, /[[:space:]]+/) }
      /^Suites:/ { sub(/^Suites:[[:space:]]*/, ""); ns = split($0, s, /[[:space:]]+/) }
      /^Components:/ { sub(/^Components:[[:space:]]*/, ""); comps = $0 }
      /^Signed-By:/ { sub(/^Signed-By:[[:space:]]*/, ""); signed = $0 }
      END { flush() }' "$f" >>"$out.new"
  done
  if [ ! -s "$out.new" ]; then
    echo "No Debian entry in this machine's apt sources to fetch source packages from." >&2
    exit 1
  fi
  mv "$out.new" "$out"
}

# The versions of a source package in our private lists, newest first.
source_versions() {
  private_apt_cache showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -rV | uniq
}

# The newest version of a source package whose files the mirror still
# serves: a mirror may list a security update before its files arrive.
source_version() {
  local v
  for v in $(source_versions "$1"); do
    if private_apt source --print-uris -qq "$1=$v" 2>/dev/null | grep -q "'"; then
      if [ -f "$CACHE_ROOT/src/$1-${v#*:}/.unpacked" ] || fetch_source "$1" "$v" "$CACHE_ROOT/src/$1-${v#*:}" 2>/dev/null; then
        echo "$v"
        return 0
      fi
    fi
  done
  echo "No source of $1 could be fetched." >&2
  return 1
}

gcc_version() {
  "$MINGW-gcc-posix" -dumpversion
}

# Fetches and unpacks a source package (of one exact version) into $2,
# once.
fetch_source() {
  local package=$1 version=$2 dest=$3
  [ -f "$dest/.unpacked" ] && return 0
  rm -rf "$dest.tmp"
  mkdir -p "$dest.tmp"
  if ! (cd "$dest.tmp" && private_apt source -qq "$package=$version" >/dev/null 2>&1); then
    rm -rf "$dest.tmp"
    return 1
  fi
  rm -rf "$dest"
  mv "$dest.tmp" "$dest"
  touch "$dest/.unpacked"
}
