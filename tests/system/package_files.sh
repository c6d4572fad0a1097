#!/bin/bash
# What the Debian package takes from the build folder, checked without making
# the package: the AppStream metadata passes appstreamcli, the manual page
# formats without a warning, and the program and its print module are
# hardened as Debian's packages are (every symbol bound at start, read-only
# relocations, the C library's checked calls). The package itself is checked
# with lintian by system_package (package.sh).
#
# Usage: package_files.sh <build folder> [hardened|sanitized]
# A build with the sanitizers is never packaged and is not hardened: for it
# the binaries' hardening is not checked.
set -u
build=$(cd "$1" && pwd)
hardening=${2:-hardened}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$here/session.sh"

for tool in appstreamcli man readelf; do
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

if [ "$hardening" = sanitized ]; then
    echo "a sanitized build: the binaries' hardening is not checked"
    echo "PASS"
    exit 0
fi
for binary in "$build/bin/Ordovan" "$build/bin/PM01.so"; do
    [ -f "$binary" ] || fail "the build made no $binary"
    readelf -d "$binary" >"$work/dynamic" 2>&1 || fail "readelf -d $binary: $(cat "$work/dynamic")"
    grep -Eq '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' "$work/dynamic" ||
        fail "$(basename "$binary") binds its symbols lazily (not linked with -z now)"
    readelf -l "$binary" | grep -q GNU_RELRO || fail "$(basename "$binary") has no read-only relocations"
    # Built with _FORTIFY_SOURCE: where the C library's calls that have a
    # checked form are used, checked forms are used too (as lintian judges it).
    readelf --dyn-syms -W "$binary" | awk '$7 == "UND" { sub(/@.*/, "", $8); print $8 }' | sort -u >"$work/imports"
    plain=$(grep -Ex 'mem(cpy|move|set)|st(r|p)n?(cpy|cat)|v?s?n?printf|v?fprintf|read|recv|getcwd|realpath|wcs(n?cpy|n?cat)|fgets' "$work/imports" | tr '\n' ' ')
    checked=$(grep -E '^__[a-z0-9_]+_chk$' "$work/imports" | tr '\n' ' ')
    [ -n "$plain" ] && [ -z "$checked" ] &&
        fail "$(basename "$binary") calls $plain but no checked form (not built with _FORTIFY_SOURCE)"
    echo "$(basename "$binary"): checked calls: ${checked:-none needed}"
done
echo "Ordovan, PM01.so: bound at start, relocations read-only"
echo "PASS"
