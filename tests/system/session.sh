# Shared by the system tests: a virtual display, and one short session of the
# real program driven as a user drives it. Sourced by bash scripts that set
# `work` (a folder of their own) before calling these.

# Exit code by which CTest reports a test as skipped.
SKIP=77

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

skip() {
    echo "SKIP: $*"
    exit $SKIP
}

# Starts Xvfb on a display number that no one uses (the server picks it) and
# exports DISPLAY. Any local user may connect: the tests run the program as
# another user than the one who starts the server.
start_display() {
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -ac 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [ -s "$work/display" ] && break
        kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
        sleep 0.1
    done
    [ -s "$work/display" ] || fail "Xvfb gave no display number"
    DISPLAY=:$(head -n 1 "$work/display")
    export DISPLAY
}

stop_display() {
    [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=
}

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
    local seconds=$1
    shift
    local end=$((SECONDS + seconds))
    until "$@"; do
        [ $SECONDS -lt $end ] || return 1
        sleep 0.2
    done
}

# The windows shown, each as "id width x height title", for a failure's message.
windows_shown() {
    local id
    for id in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
        eval "$(xdotool getwindowgeometry --shell "$id")"
        echo "$id ${WIDTH}x$HEIGHT $(xdotool getwindowname "$id")"
    done
}

# Sets `window` to the program's main window when it is shown: titled
# Ordovan, and wider than any message box (its least width is 820).
main_window_shown() {
    local id
    for id in $(xdotool search --onlyvisible --name '^Ordovan' 2>/dev/null); do
        eval "$(xdotool getwindowgeometry --shell "$id")"
        if [ "$WIDTH" -ge 820 ]; then
            window=$id
            return 0
        fi
    done
    return 1
}

main_window_or_end() { main_window_shown || gone "$1"; }
focus_is_not() { [ "$(xdotool getwindowfocus 2>/dev/null)" != "$1" ]; }
shown() { xdotool search --onlyvisible --name '' 2>/dev/null | grep -qx "$1"; }
not_shown() { ! shown "$1"; }
gone() { ! kill -0 "$1" 2>/dev/null; }

# Runs the command given (the program, as the user it should run as) for one
# short session under the display: waits for the main window, switches the
# book (a click on the book's name in the status line, the second book
# chosen in the dialog that opens: this writes the settings file), then ends
# the program with its own command Ctrl+Q, so it closes as it does for a
# user. Sets `session_status` to the program's exit code; fails when a step
# does not happen in time.
run_session() {
    QT_QPA_PLATFORM=xcb "$@" >"$work/program.log" 2>&1 &
    local pid=$!
    local window=
    wait_for 60 main_window_or_end "$pid"
    if gone "$pid"; then
        wait "$pid"
        fail "the program ended at start with code $?: $(cat "$work/program.log")"
    fi
    if [ -z "$window" ]; then
        local shown
        shown=$(windows_shown)
        kill -KILL "$pid" 2>/dev/null
        fail "no main window within 60 s; shown: ${shown:-nothing}; the program said: $(cat "$work/program.log")"
    fi
    # No window manager: the program's window is given the keyboard directly.
    xdotool windowfocus --sync "$window"
    # The book's name starts where the record counter (110 px) and the state
    # label (90 px) end, each followed by 16 px, after the panel's 8 px margin;
    # the panel is the window's bottom 34 px.
    local height
    height=$(xdotool getwindowgeometry --shell "$window" | sed -n 's/^HEIGHT=//p')
    xdotool mousemove --window "$window" 250 $((height - 17)) click 1
    wait_for 30 focus_is_not "$window" || { kill -KILL "$pid"; fail "the book choice did not open"; }
    local choice
    choice=$(xdotool getwindowfocus)
    xdotool key Down Return
    wait_for 30 not_shown "$choice" || { kill -KILL "$pid"; fail "the book choice did not close"; }
    xdotool windowfocus --sync "$window"
    xdotool key ctrl+q
    if ! wait_for 30 gone "$pid"; then
        kill -KILL "$pid"
        fail "the program did not end within 30 s of Ctrl+Q"
    fi
    wait "$pid"
    session_status=$?
}

# Checks that folder $1 holds the book with both tables and a settings file
# that remembers the second book.
check_data_in() {
    [ -f "$1/Ordovan.mdb" ] || fail "no book in $1"
    [ -f "$1/Ordovan.ini" ] || fail "no settings file in $1"
    local tables
    tables=$(sqlite3 "$1/Ordovan.mdb" "SELECT group_concat(name, ' ') FROM (SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE 'F%' ORDER BY name)")
    [ "$tables" = "FDosle FOdeslane" ] || fail "the book in $1 has the tables '$tables'"
    grep -q '^TypProstredi=1' "$1/Ordovan.ini" || fail "the settings file in $1 does not hold the book switch: $(cat "$1/Ordovan.ini")"
}
