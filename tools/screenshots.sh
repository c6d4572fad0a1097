#!/bin/sh
# Renews the pictures of the user's guide and of the README (docs/images/) and
# the example export files (docs/examples/).
#
# It copies the built program folder to a scratch folder, lets the program
# create an empty book there, fills it with a sample book (tools/sample/), then
# starts the real program on a virtual X display with a window manager, in the
# Czech locale, drives it with the keyboard (and the mouse for the few buttons
# that have no key) and photographs each window. The three reports are printed
# to PDF through the print dialog, as a user does it, and their first pages
# rendered to pictures.
#
# Usage, from the project folder after a build:
#   sh tools/screenshots.sh [build folder]          (default: build)
# Needs: xvfb openbox xdotool x11-utils imagemagick poppler-utils sqlite3 and
# the cs_CZ.UTF-8 locale. The X display is :21 unless ORDOVAN_SHOTS_DISPLAY
# names another; KEEP=1 keeps the scratch folder for a look afterwards.
# CI does not run this: it needs a display and takes about a minute.

set -eu

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-$ROOT/build}" && pwd)
DISPLAY_NUMBER=${ORDOVAN_SHOTS_DISPLAY:-21}
IMAGES=$ROOT/docs/images
EXAMPLES=$ROOT/docs/examples
SAMPLE=$ROOT/tools/sample
# A fixed scratch path: it shows in the save dialog's pictures.
WORK=/tmp/ordovan-ukazka
HOME_DIR=$WORK/karel
PROGRAM_DIR=$HOME_DIR/Ordovan
DOCUMENTS=$HOME_DIR/Dokumenty
RAW=$WORK/raw

say() { printf '%s\n' "$*"; }
die() {
    printf 'screenshots: %s\n' "$*" >&2
    exit 1
}

for tool in Xvfb openbox xdotool xprop xwininfo import convert pdftoppm sqlite3 iconv; do
    command -v "$tool" >/dev/null 2>&1 ||
        die "$tool is missing (apt-get install xvfb openbox xdotool x11-utils imagemagick poppler-utils sqlite3)"
done
locale -a 2>/dev/null | grep -qi '^cs_CZ\.utf-\?8$' ||
    die "the cs_CZ.UTF-8 locale is missing (uncomment it in /etc/locale.gen and run locale-gen)"
[ -x "$BUILD/bin/Ordovan" ] || die "no program in $BUILD/bin: build first"

XVFB_PID=
WM_PID=
APP_PID=
cleanup() {
    [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null || true
    [ -n "$WM_PID" ] && kill "$WM_PID" 2>/dev/null || true
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
    if [ "${KEEP:-0}" = 1 ]; then
        say "scratch folder kept: $WORK"
    else
        rm -rf "$WORK"
    fi
}
trap cleanup EXIT
trap 'exit 1' INT TERM

rm -rf "$WORK"
mkdir -p "$PROGRAM_DIR" "$DOCUMENTS" "$RAW" "$IMAGES" "$EXAMPLES"
# The program folder as the build leaves it, without a book or settings of
# the developer's own runs.
cp -a "$BUILD/bin/." "$PROGRAM_DIR/"
rm -f "$PROGRAM_DIR/Ordovan.mdb" "$PROGRAM_DIR/Ordovan.ini"

export DISPLAY=":$DISPLAY_NUMBER"
export LANG=cs_CZ.UTF-8 LC_ALL=cs_CZ.UTF-8 LANGUAGE=cs
export HOME="$HOME_DIR" XDG_RUNTIME_DIR="$WORK/run"
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM QT_SCALE_FACTOR QT_STYLE_OVERRIDE 2>/dev/null || true

[ -e "/tmp/.X$DISPLAY_NUMBER-lock" ] && die "display $DISPLAY is in use (set ORDOVAN_SHOTS_DISPLAY)"
Xvfb "$DISPLAY" -screen 0 1280x800x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
XVFB_PID=$!
tries=0
until xdotool getdisplaygeometry >/dev/null 2>&1; do
    tries=$((tries + 1))
    [ $tries -gt 50 ] && die "Xvfb did not start (see $WORK/xvfb.log)"
    sleep 0.1
done
openbox >"$WORK/openbox.log" 2>&1 &
WM_PID=$!
sleep 1

# ---- helpers ----

# Prints the id of the first visible window whose title matches the pattern,
# waiting up to 20 seconds for it.
wait_window() {
    id=$(timeout 20 xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -n 1) ||
        die "no window \"$1\" appeared"
    [ -n "$id" ] || die "no window \"$1\" appeared"
    # Let it paint.
    sleep 0.7
    printf '%s\n' "$id"
}

# Waits until the window is no longer shown.
wait_gone() {
    tries=0
    while xdotool search --onlyvisible --name . 2>/dev/null | grep -qx "$1"; do
        tries=$((tries + 1))
        [ $tries -gt 100 ] && die "window $1 did not close"
        sleep 0.2
    done
}

# Keys with a pause after them, so that menus and windows keep up.
keys() {
    for k in "$@"; do
        xdotool key --clearmodifiers "$k"
        sleep 0.25
    done
}

type_text() {
    xdotool type --clearmodifiers --delay 80 "$1"
    sleep 0.3
}

# The rectangle of a window with its frame: "x y width height".
frame_of() {
    # xwininfo, not xdotool: xdotool counts the frame's offset twice.
    info=$(xwininfo -id "$1")
    X=$(echo "$info" | sed -n 's/.*Absolute upper-left X: *//p')
    Y=$(echo "$info" | sed -n 's/.*Absolute upper-left Y: *//p')
    WIDTH=$(echo "$info" | sed -n 's/^ *Width: *//p')
    HEIGHT=$(echo "$info" | sed -n 's/^ *Height: *//p')
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ')
    [ -n "$extents" ] || extents=0,0,0,0
    left=$(echo "$extents" | cut -d, -f1)
    right=$(echo "$extents" | cut -d, -f2)
    top=$(echo "$extents" | cut -d, -f3)
    bottom=$(echo "$extents" | cut -d, -f4)
    echo $((X - left)) $((Y - top)) $((WIDTH + left + right)) $((HEIGHT + top + bottom))
}

# Photographs the smallest rectangle that holds the given windows (with their
# frames) and stores it as docs/images/<name>.png.
shot() {
    name=$1
    shift
    # The window in front shows its title as the active one.
    for win in "$@"; do :; done
    xdotool windowactivate --sync "$win" >/dev/null 2>&1 || true
    sleep 0.3
    x0=100000 y0=100000 x1=0 y1=0
    for win in "$@"; do
        set -- $(frame_of "$win")
        [ "$1" -lt $x0 ] && x0=$1
        [ "$2" -lt $y0 ] && y0=$2
        [ $(($1 + $3)) -gt $x1 ] && x1=$(($1 + $3))
        [ $(($2 + $4)) -gt $y1 ] && y1=$(($2 + $4))
    done
    [ $x0 -lt 0 ] && x0=0
    [ $y0 -lt 0 ] && y0=0
    import -window root -crop "$((x1 - x0))x$((y1 - y0))+$x0+$y0" +repage "$RAW/$name.png"
    finish_png "$RAW/$name.png" "$IMAGES/$name.png"
    say "  $name.png"
}

# Stores a picture small: no metadata, a palette where it loses nothing visible.
finish_png() {
    convert "$1" -strip +dither -colors 256 -define png:compression-level=9 \
        -define png:exclude-chunks=date,time "$2"
}

start_program() {
    (cd "$DOCUMENTS" && exec "$PROGRAM_DIR/Ordovan") >>"$WORK/ordovan.log" 2>&1 &
    APP_PID=$!
    MAIN=$(wait_window '^Ordovan( - .*)?$')
    xdotool windowactivate --sync "$MAIN" >/dev/null 2>&1 || true
    sleep 0.5
}

stop_program() {
    xdotool windowactivate --sync "$MAIN" >/dev/null 2>&1 || true
    keys ctrl+q
    tries=0
    while kill -0 "$APP_PID" 2>/dev/null; do
        tries=$((tries + 1))
        [ $tries -gt 100 ] && die "the program did not end"
        sleep 0.2
    done
    APP_PID=
}

# Opens a main-menu command by the keyboard: Alt, then the arrow keys given.
menu() {
    xdotool windowactivate --sync "$MAIN" >/dev/null 2>&1 || true
    keys alt "$@" Return
}

# Prints the report shown in the preview to a PDF file through the print
# dialog (Ctrl+P in the preview); printing closes the preview.
print_to_pdf() {
    preview=$1
    pdf=$2
    picture=$3
    xdotool windowactivate --sync "$preview" >/dev/null 2>&1 || true
    keys ctrl+p
    dialog=$(wait_window '^Tisk$')
    [ -n "$picture" ] && shot "$picture" "$dialog"
    # "Výstupní soubor" has the mnemonic S.
    keys alt+s ctrl+a
    type_text "$pdf"
    keys Return
    wait_gone "$preview"
    tries=0
    until [ -s "$pdf" ]; do
        tries=$((tries + 1))
        [ $tries -gt 50 ] && die "no PDF was printed to $pdf"
        sleep 0.2
    done
}

# Exports the current book through the save dialog: type index 1 text, 2 XML,
# 3 CSV, as the dialog lists them.
export_book() {
    index=$1
    file=$2
    menu Down
    dialog=$(wait_window '^Uložit jako$')
    # The file type list follows the file name box.
    keys Tab Home
    n=1
    while [ $n -lt "$index" ]; do
        keys Down
        n=$((n + 1))
    done
    keys shift+Tab ctrl+a
    type_text "$file"
    keys Return
    wait_gone "$dialog"
    tries=0
    until [ -s "$file" ]; do
        tries=$((tries + 1))
        [ $tries -gt 50 ] && die "the export wrote no $file"
        sleep 0.2
    done
}

# ---- the sample book ----

say "Creating the sample book"
start_program
stop_program
[ -f "$PROGRAM_DIR/Ordovan.mdb" ] || die "the program created no book"
sqlite3 -bail "$PROGRAM_DIR/Ordovan.mdb" <"$SAMPLE/book.sql"
# Copies of earlier days for the restore window, each with fewer invoices;
# the program makes today's at its next start.
rm -rf "$PROGRAM_DIR/Zalohy"
mkdir -p "$PROGRAM_DIR/Zalohy"
n=0
for made in 2026-12-11_08-02-15 2026-12-12_07-58-40 2026-12-14_08-11-03 2026-12-14_13-45-22; do
    n=$((n + 1))
    copy="$PROGRAM_DIR/Zalohy/Ordovan_$made.mdb"
    sqlite3 -bail "$PROGRAM_DIR/Ordovan.mdb" ".backup '$copy'"
    sqlite3 -bail "$copy" "DELETE FROM FDosle WHERE Id > (SELECT max(Id) FROM FDosle) - $((5 - n));
        DELETE FROM FOdeslane WHERE Id > (SELECT max(Id) FROM FOdeslane) - $((5 - n)) * 2;"
done
# The program reads its settings in Windows-1250 with CR LF line ends.
grep -v '^;' "$SAMPLE/Ordovan.ini" | iconv -f UTF-8 -t CP1250 | sed 's/$/\r/' >"$PROGRAM_DIR/Ordovan.ini"

say "Taking the pictures"
start_program

# Go to a record in the middle of the book.
keys ctrl+g
w=$(wait_window '^Přejít na záznam')
# The number is selected: typing replaces it.
type_text 12
shot prechod-na-zaznam "$w"
keys Return
wait_gone "$w"
sleep 0.5
shot hlavni-okno "$MAIN"

# Search the suppliers for a part of a name.
keys ctrl+f
w=$(wait_window '^Hledat$')
keys shift+Tab Down Tab
type_text "dřevo"
shot hledat "$w"
keys Return
sleep 0.5
keys Escape
wait_gone "$w"

# The editing window on the record found, the value picker, the calendar.
keys shift+Insert
edit=$(wait_window '^Oprava záznamu$')
shot editace "$edit"
# The "..." button right of the supplier's box.
xdotool mousemove --window "$edit" 531 53 click 1
w=$(wait_window '^Seznam položek$')
shot seznam-polozek "$w"
keys Escape
wait_gone "$w"
# A click on the first date opens the calendar.
xdotool mousemove --window "$edit" 181 173 click 1
w=$(wait_window '^Datum$')
shot kalendar "$w"
keys Escape
wait_gone "$w"
keys Escape
wait_gone "$edit"

# The question before a record is deleted; No is the default answer.
keys shift+Delete
w=$(wait_window '^Varování$')
shot smazat-dotaz "$w"
keys Return
wait_gone "$w"

# An e-invoice, third in the file menu, chosen in the open dialog by its
# name: the editing window filled in from it. Then two e-invoices and one in
# euros, which is refused, in the preview of several (the open dialog starts
# in the folder the program was started in, Dokumenty).
cp "$ROOT/tests/fixtures/einvoice/faktura-6.0.2.isdoc" "$DOCUMENTS/FV-2025-0117.isdoc"
cp "$ROOT/tests/fixtures/einvoice/cii-invoice.xml" "$DOCUMENTS/2025-CII-9.xml"
sed 's/"CZK"/"EUR"/; s/>CZK</>EUR</' "$ROOT/tests/fixtures/einvoice/ubl-invoice.xml" >"$DOCUMENTS/INV-2025-0042.xml"
menu Down Down Down
w=$(wait_window '^Načíst e-fakturu$')
type_text "FV-2025-0117.isdoc"
keys Return
edit=$(wait_window '^Nový záznam z e-faktury')
shot e-faktura "$edit"
keys Escape
wait_gone "$edit"
menu Down Down Down
w=$(wait_window '^Načíst e-fakturu$')
type_text '"FV-2025-0117.isdoc" "2025-CII-9.xml" "INV-2025-0042.xml"'
keys Return
w=$(wait_window '^Načíst e-faktury$')
shot e-faktury-nahled "$w"
keys Escape
wait_gone "$w"

# The settings window, page by page.
menu Right Right Right Down
w=$(wait_window '^Nastavení prostředí$')
shot nastaveni-udaje "$w"
keys ctrl+Tab
shot nastaveni-ostatni "$w"
keys ctrl+Tab
shot nastaveni-konfigurace "$w"
keys ctrl+Tab
shot nastaveni-databaze "$w"
keys Escape
wait_gone "$w"

# The About window.
menu Left Down Up
w=$(wait_window '^O programu')
shot o-programu "$w"
keys Escape
wait_gone "$w"

# The restore window over the copies in Zalohy, one of them chosen (after
# Export, Import, Načíst e-fakturu, Tisk and Uložit kopii knihy).
menu Down Down Down Down Down Down
w=$(wait_window '^Obnovit ze zálohy$')
keys Down Down
shot obnovit-ze-zalohy "$w"
keys Escape
wait_gone "$w"

# The two reports: the preview, the print dialog, a page of each PDF.
menu Down Down Down Down Right
w=$(wait_window '^Náhled sestavy')
sleep 1
shot tisk-nahled "$w"
print_to_pdf "$w" "$DOCUMENTS/zakladni-prehled.pdf" tisk-pdf
menu Down Down Down Down Right Down
w=$(wait_window '^Náhled sestavy')
sleep 1
print_to_pdf "$w" "$DOCUMENTS/rozsireny-prehled.pdf" ""
# The unpaid invoices, third in the print menu.
menu Down Down Down Down Right Down Down
w=$(wait_window '^Náhled sestavy')
sleep 1
print_to_pdf "$w" "$DOCUMENTS/neuhrazene-prehled.pdf" ""
for report in zakladni rozsireny neuhrazene; do
    pdftoppm -r 90 -f 1 -l 1 -png "$DOCUMENTS/$report-prehled.pdf" "$RAW/sestava-$report"
    page=$(ls "$RAW/sestava-$report"*.png | head -n 1)
    convert "$page" -bordercolor '#a0a0a0' -border 1 "$RAW/sestava-$report-ramecek.png"
    finish_png "$RAW/sestava-$report-ramecek.png" "$IMAGES/sestava-$report.png"
    say "  sestava-$report.png"
done

# The period dialog, last in the print menu (the keys pass over its separator).
menu Down Down Down Down Right Down Down Down
w=$(wait_window '^Přehled za období$')
shot prehled-za-obdobi "$w"
keys Escape
wait_gone "$w"

# The book switch: the choice, then the issued book, which the examples of
# the export formats come from.
menu Right Right Right Down Down
w=$(wait_window '^Ordovan$')
shot zmena-knihy "$w"
keys Down Return
wait_gone "$w"
sleep 0.5

# The text file last, so that the save dialog then opens on its type.
export_book 2 "$DOCUMENTS/FakturyOdeslane.xml"
export_book 3 "$DOCUMENTS/FakturyOdeslane.csv"
export_book 1 "$DOCUMENTS/FakturyOdeslane.txt"
menu Down
w=$(wait_window '^Uložit jako$')
shot export "$w"
keys Escape
wait_gone "$w"
cp "$DOCUMENTS/FakturyOdeslane.txt" "$DOCUMENTS/FakturyOdeslane.xml" "$DOCUMENTS/FakturyOdeslane.csv" "$EXAMPLES/"
say "  docs/examples/FakturyOdeslane.txt, .xml, .csv"

stop_program
say "Done: $(ls "$IMAGES" | wc -l) pictures in docs/images, $(du -sh "$IMAGES" | cut -f1) in all"
