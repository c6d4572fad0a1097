#!/bin/bash
# Where the book and the settings file appear, with the program installed
# (cmake --install) into a folder it may write and into one it may not.
#
# A folder that may not be written is made for real: as root, the program
# runs as the user nobody in a folder that belongs to root (as an installed
# package runs for a user); as anyone else, the folder loses its write bits.
# The program decides by trying to create a file, so this is what it meets.
#
# Usage: readonly_folder.sh <build folder>
set -u
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
. "$here/session.sh"

for tool in Xvfb xdotool sqlite3 setpriv; do
    command -v $tool >/dev/null || skip "$tool is missing (tools/setup.sh installs it)"
done

work=$(mktemp -d)
chmod 755 "$work"
cleanup() {
    stop_display
    chmod -R u+w "$work" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

install_into() {
    cmake --install "$build" --prefix "$1" >"$work/install.log" 2>&1 || fail "cmake --install: $(cat "$work/install.log")"
}

listing() { (cd "$1" && find . | sort); }

start_display

# A copy the user may write: the book and the settings beside the program, as
# in the build folder; nothing in the user's data folder.
install_into "$work/own"
program=$work/own/lib/ordovan
mkdir -p "$work/home-own"
HOME=$work/home-own XDG_DATA_HOME= run_session "$program/Ordovan"
[ "$session_status" -eq 0 ] || fail "exit code $session_status in a writable folder: $(cat "$work/program.log")"
check_data_in "$program"
[ ! -e "$work/home-own/.local/share/Ordovan" ] || fail "a writable program folder still made a data folder"
echo "writable program folder: the book and the settings file beside the program"

# An installation the user may not write: they appear in the user's data
# folder, created by the program, and the program folder stays as installed.
install_into "$work/system"
program=$work/system/lib/ordovan
mkdir -p "$work/home"
if [ "$(id -u)" -eq 0 ]; then
    chown nobody "$work/home"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
else
    chmod -R a-w "$work/system"
    as_user=()
fi
before=$(listing "$program")
"${as_user[@]}" true || fail "cannot run as another user: ${as_user[*]}"
HOME=$work/home XDG_DATA_HOME= run_session "${as_user[@]}" "$program/Ordovan"
[ "$session_status" -eq 0 ] || fail "exit code $session_status in a read-only folder: $(cat "$work/program.log")"
check_data_in "$work/home/.local/share/Ordovan"
[ "$(listing "$program")" = "$before" ] || fail "the read-only program folder changed: $(diff <(echo "$before") <(listing "$program"))"
echo "read-only program folder: the book and the settings file in ~/.local/share/Ordovan"
echo "PASS"
