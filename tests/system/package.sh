#!/bin/bash
# The Debian package as a user meets it: made by CPack from the build folder,
# installed with apt-get, started once by a user of its own with a home of
# its own, and removed again.
#
# It changes the machine (a package, a user), so it runs only where it may
# and can: in CI (CI=true, which .ci/run has; a developer sets it to run the
# test by hand), as root, with apt-get, and with no ordovan package installed
# that someone else put there. Elsewhere it reports itself skipped, so a
# developer's suite never installs anything. Runs on one machine wait for
# each other.
#
# Usage: package.sh <build folder>
set -u
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
. "$here/session.sh"
unset XDG_DATA_HOME

[ "${CI:-}" = true ] || skip "changes the machine: runs in CI, or with CI=true"
[ "$(id -u)" -eq 0 ] || skip "installing a package needs root"
for tool in apt-get dpkg-query dpkg-shlibdeps cpack lintian Xvfb xdotool sqlite3 setpriv useradd userdel flock; do
    command -v $tool >/dev/null || skip "$tool is missing (tools/setup.sh installs it)"
done

exec 9>/var/lock/ordovan-package-test
flock -w 180 9 || fail "another run of this test held the machine for 3 minutes"
if dpkg-query -W -f='${Status}' ordovan 2>/dev/null | grep -q installed; then
    skip "an ordovan package is already installed here; it is not this test's to remove"
fi

work=$(mktemp -d)
chmod 755 "$work"
user=ordovan-test
installed=
cleanup() {
    stop_display
    [ -n "$installed" ] && DEBIAN_FRONTEND=noninteractive apt-get purge -y -o DPkg::Lock::Timeout=300 ordovan >"$work/purge.log" 2>&1
    id "$user" >/dev/null 2>&1 && userdel "$user"
    rm -rf "$work"
}
trap cleanup EXIT

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1 || fail "cpack: $(cat "$work/cpack.log")"
deb=$(ls "$work"/pkg/ordovan_*.deb 2>/dev/null)
[ -n "$deb" ] || fail "cpack made no ordovan_*.deb: $(ls "$work/pkg")"
echo "made $(basename "$deb")"
chmod -R a+rX "$work/pkg"
# Debian's own judgement of the package: not one warning.
lintian --fail-on error,warning --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 ||
    fail "lintian: $(cat "$work/lintian.log")"
# Its hardening, which lintian tells only as information.
lintian --display-info --tags hardening-no-bindnow,hardening-no-fortify-functions,hardening-no-relro,hardening-no-pie \
    "$deb" >"$work/hardening.log" 2>&1
grep -q '^[EWI]: ' "$work/hardening.log" && fail "lintian: $(cat "$work/hardening.log")"
echo "lintian: no error or warning, hardened"

installed=yes
(cd "$work/pkg" && DEBIAN_FRONTEND=noninteractive apt-get install -y -o DPkg::Lock::Timeout=300 ./"$(basename "$deb")") >"$work/apt.log" 2>&1 ||
    fail "apt-get install: $(cat "$work/apt.log")"
program=/usr/lib/ordovan
for f in /usr/bin/ordovan $program/Ordovan $program/PM01.so $program/Ses/Sestava01.fr3 $program/Ses/Sestava02.fr3 \
    /usr/share/applications/ordovan.desktop /usr/share/icons/hicolor/scalable/apps/ordovan.svg \
    /usr/share/icons/hicolor/48x48/apps/ordovan.png /usr/share/man/man1/ordovan.1.gz \
    /usr/share/metainfo/org.example.ordovan.metainfo.xml; do
    [ -e "$f" ] || fail "the package did not install $f"
done
# Every file a page of the guide points to (pages, pictures, the reference
# pages) is installed where the link leads.
for page in $program/napoveda/*.html; do
    for target in $(grep -o '\(href\|src\)="[^"#:]*' "$page" | sed 's/^[a-z]*="//' | sort -u); do
        [ -e "$(dirname "$page")/$target" ] || fail "$(basename "$page") points to $target, which is not installed"
    done
done
[ "$(readlink -f /usr/bin/ordovan)" = "$program/Ordovan" ] || fail "/usr/bin/ordovan leads to $(readlink -f /usr/bin/ordovan)"
echo "installed: $(dpkg-query -W -f='${Package} ${Version}, depends on ${Depends}' ordovan)"

home=$work/home
# One left by a run that was killed goes first.
id "$user" >/dev/null 2>&1 && userdel "$user"
useradd --home-dir "$home" --create-home --shell /bin/sh "$user" || fail "useradd $user"
before=$(cd $program && find . | sort)
start_display
run_session setpriv --reuid="$user" --regid="$user" --init-groups \
    env -i HOME="$home" USER="$user" LOGNAME="$user" PATH=/usr/bin:/bin DISPLAY="$DISPLAY" LANG=C.UTF-8 ordovan
[ "$session_status" -eq 0 ] || fail "the installed program ended with $session_status: $(cat "$work/program.log")"
check_data_in "$home/.local/share/Ordovan"
[ "$(stat -c %U "$home/.local/share/Ordovan/Ordovan.mdb")" = "$user" ] || fail "the book does not belong to $user"
[ "$(cd $program && find . | sort)" = "$before" ] || fail "the program folder changed"
echo "started as $user: the book and the settings file in ~/.local/share/Ordovan, the program ended with 0"

DEBIAN_FRONTEND=noninteractive apt-get purge -y -o DPkg::Lock::Timeout=300 ordovan >"$work/purge.log" 2>&1 || fail "apt-get purge: $(cat "$work/purge.log")"
installed=
[ ! -e /usr/bin/ordovan ] && [ ! -e $program ] || fail "removing the package left $program or /usr/bin/ordovan"
echo "removed"
echo "PASS"
