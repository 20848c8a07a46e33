#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The part of tests/e2e/package-e2e.sh that runs inside the bare root.
#   inside.sh download DEB: fetch what apt install brings (network)
#   inside.sh run DEB:      install, search as a new user, reconfigure, remove,
#                           purge keeping the words, install again, purge all
#                           (no network)
set -eu
export DEBIAN_FRONTEND=noninteractive
phase=$1
deb=$2
fail() { echo "FAIL: $*"; exit 1; }
now() { date +%s; }

case $phase in
download)
    apt-get update -q
    apt-get install -y -q --download-only "$deb"
    ;;
run)
    # A machine's init starts the services that packages install, as
    # systemd does on a real Debian machine; a bare root has none and would
    # refuse.
    printf '#!/bin/sh\nexit 0\n' >/usr/sbin/policy-rc.d
    chmod 755 /usr/sbin/policy-rc.d

    t=$(now)
    apt-get install -y -q "$deb" 2>&1 | tee /e2e/install.log
    echo "apt install took $(($(now) - t)) s"
    grep -q 'Kwisvinder inrichten voor alle gebruikers' /e2e/install.log || fail "the package did not set itself up"
    hive=/etc/xdg/kwisvinder/registry.reg
    [ "$(stat -c '%a %U' "$hive")" = "644 root" ] || fail "$hive is $(stat -c '%a %U' "$hive"), not 644 root"
    grep -q '"User"="kwisvinder-lezer"' "$hive" || fail "$hive does not name the reading account"

    # A user made after the installation, who never ran a command.
    useradd --create-home --shell /bin/bash anna
    install -d -o anna /e2e/out
    runuser -u anna -- env -i HOME=/home/anna USER=anna LOGNAME=anna PATH=/usr/bin:/bin \
        dbus-run-session -- python3 /e2e/drive.py || fail "the session as anna failed"
    [ ! -e /home/anna/.config/kwisvinder ] || fail "searching made a configuration in anna's home"

    # A word a maintainer added, which nothing the package does later may lose.
    mariadb -e "INSERT INTO kv.kvls (woord, lengte) VALUES ('qzwx', '4')"
    kept() {
        [ "$(mariadb -N -B -e "SELECT COUNT(*) FROM kv.kvls WHERE woord='qzwx'")" = 1 ] || fail "$1 lost the maintainer's word"
    }
    words=$(mariadb -N -B -e "SELECT COUNT(*) FROM kv.kvls")
    configuration=$(sha256sum "$hive")

    t=$(now)
    dpkg-reconfigure kwisvinder >/e2e/reconfigure.log 2>&1 || { cat /e2e/reconfigure.log; fail "dpkg-reconfigure failed"; }
    echo "dpkg-reconfigure took $(($(now) - t)) s"
    kept "dpkg-reconfigure"
    [ "$(mariadb -N -B -e "SELECT COUNT(*) FROM kv.kvls")" = "$words" ] || fail "dpkg-reconfigure changed the word table"
    [ "$(sha256sum "$hive")" = "$configuration" ] || fail "dpkg-reconfigure changed $hive"

    apt-get remove -y -q kwisvinder >/e2e/remove.log 2>&1 || { cat /e2e/remove.log; fail "apt remove failed"; }
    [ "$(sha256sum "$hive")" = "$configuration" ] || fail "apt remove changed $hive"
    kept "apt remove"
    mariadb -N -B -e "SELECT User FROM mysql.user WHERE User='kwisvinder-lezer'" | grep -q . || fail "apt remove dropped the account"

    # Purge, keeping the words: the computer's configuration and its account go.
    echo "kwisvinder kwisvinder/purge-database boolean false" | debconf-set-selections
    apt-get purge -y -q kwisvinder >/e2e/purge-keep.log 2>&1 || { cat /e2e/purge-keep.log; fail "apt purge failed"; }
    [ ! -e /etc/xdg/kwisvinder ] || fail "/etc/xdg/kwisvinder is left after a purge that keeps the words"
    mariadb -N -B -e "SELECT User FROM mysql.user WHERE User='kwisvinder-lezer'" | grep -q . \
        && fail "the reading account is left after a purge that keeps the words"
    kept "apt purge keeping the database"

    # Installed again over the kept words, then purged with them.
    t=$(now)
    apt-get install -y -q "$deb" >/e2e/reinstall.log 2>&1 || { cat /e2e/reinstall.log; fail "installing again failed"; }
    echo "apt install over the kept words took $(($(now) - t)) s"
    kept "installing again"
    [ "$(mariadb -N -B -e "SELECT COUNT(*) FROM kv.kvls")" = "$words" ] || fail "installing again changed the word table"

    echo "kwisvinder kwisvinder/purge-database boolean true" | debconf-set-selections
    t=$(now)
    apt-get purge -y -q kwisvinder 2>&1 | tee /e2e/purge.log
    echo "apt purge took $(($(now) - t)) s"
    dpkg-query -W -f='${db:Status-Abbrev}' kwisvinder 2>/dev/null | grep -q '^ii' && fail "kwisvinder is still installed"
    [ ! -e /etc/xdg/kwisvinder ] || fail "/etc/xdg/kwisvinder is left"
    left=$(find / -xdev \( -path /proc -o -path /e2e -o -path /var/log -o -path /var/cache/apt \) -prune -o \
        -iname '*kwisvinder*' -print)
    [ -z "$left" ] || fail "files left: $left"
    # (debconf's own backups of its previous state, *-old, aside)
    if grep -rl --exclude='*-old' kwisvinder /var/cache/debconf /var/lib/dpkg/info /var/lib/dpkg/triggers 2>/dev/null; then
        fail "debconf or dpkg still knows the package"
    fi
    mariadb -N -B -e "SHOW DATABASES LIKE 'kv'" | grep -q . && fail "database kv is left"
    mariadb -N -B -e "SHOW DATABASES LIKE 'kvbeheer'" | grep -q . && fail "database kvbeheer is left"
    mariadb -N -B -e "SELECT CONCAT(User,'@',Host) FROM mysql.user WHERE User LIKE 'kwisvinder%'" | grep . \
        && fail "accounts are left"
    echo "E2E PASSED"
    ;;
*)
    fail "unknown phase $phase"
    ;;
esac
