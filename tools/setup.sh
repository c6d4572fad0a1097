#!/bin/sh
# Installs the Debian 12 packages the build, the program and the tests need.
# Does nothing when they are all present, so a second run is fast.
set -e
PACKAGES="cmake g++ make qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libqt6svg6 qt6-svg-dev libsqlite3-dev sqlite3 fonts-dejavu-core poppler-utils xvfb xdotool librsvg2-bin dpkg-dev file clang-format clang libclang-rt-14-dev postgresql libpq-dev libpoppler-qt6-dev libquazip1-qt6-dev lintian appstream"
missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y $missing
fi
