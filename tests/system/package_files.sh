#!/bin/bash
# What the Debian package takes from the build folder, checked without making
# the package: the AppStream metadata passes appstreamcli and the manual page
# formats without a warning. The package itself is checked with lintian by
# system_package (package.sh).
#
# Usage: package_files.sh <build folder>
set -u
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$here/session.sh"

for tool in appstreamcli man; do
    command -v $tool >/dev/null || skip "$tool is missing (tools/setup.sh installs it)"
done

metainfo=$build/packaging/org.example.ordovan.metainfo.xml
[ -f "$metainfo" ] || fail "the build made no $metainfo"
appstreamcli validate --no-net --pedantic "$metainfo" >"$work/appstream.log" 2>&1 ||
    fail "appstreamcli: $(cat "$work/appstream.log")"
grep -q '<launchable type="desktop-id">ordovan.desktop</launchable>' "$metainfo" ||
    fail "the metadata does not name the desktop entry ordovan.desktop"
echo "metadata: $(tail -n 1 "$work/appstream.log")"

page=$build/packaging/ordovan.1.gz
[ -f "$page" ] || fail "the build made no $page"
LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" >/dev/null 2>"$work/man.log" ||
    fail "man: $(cat "$work/man.log")"
[ -s "$work/man.log" ] && fail "the manual page has warnings: $(cat "$work/man.log")"
zcat "$page" | grep -q '^\.TH ORDOVAN 1 ' || fail "$page is not the manual page of ordovan(1)"
echo "manual page: formats without a warning"

echo "PASS"
