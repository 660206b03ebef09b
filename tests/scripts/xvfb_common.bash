# Shared by the Xvfb script tests (sourced, not run): a work folder and the processes a test
# started, ended on exit; an X server on a free display; the viewer's window and its end.
# The sourcing script sets `name` (for messages) and `exe` first.

fail() { echo "$name: $*" >&2; exit 1; }

work=$(mktemp -d)
xvfb=""
viewer=""
cleanup() {
    [ -n "$viewer" ] && kill "$viewer" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# Starts Xvfb with one screen of GEOMETRY (WxHxDEPTH, the first argument) and points DISPLAY at
# it. Xvfb picks a free display itself and writes its number once it accepts clients.
startxvfb() {
    local geometry=$1
    if [ -n "$xvfb" ]; then
        kill "$xvfb" 2>/dev/null
        wait "$xvfb" 2>/dev/null
    fi
    rm -f "$work/display"
    Xvfb -displayfd 3 -screen 0 "$geometry" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb=$!
    for _ in $(seq 100); do
        [ -s "$work/display" ] && break
        sleep 0.1
    done
    [ -s "$work/display" ] || fail "Xvfb $geometry did not start: $(cat "$work/xvfb.log")"
    export DISPLAY=":$(head -n 1 "$work/display")"
    export SDL_VIDEODRIVER=x11
    unset WAYLAND_DISPLAY
    # On a loaded machine the first connection can still be refused for a moment after the
    # number is written; a client that answers shows the server takes the viewer too.
    for _ in $(seq 100); do
        timeout 5 xdotool getdisplaygeometry >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    fail "Xvfb $geometry on $DISPLAY accepts no client: $(cat "$work/xvfb.log")"
}

# "R,G,B" of pixel (x, y) of an image.
pixel() {
    convert "$1" -format "%[fx:int(255*p{$2,$3}.r+0.5)],%[fx:int(255*p{$2,$3}.g+0.5)],%[fx:int(255*p{$2,$3}.b+0.5)]" info:
}

# Starts the viewer in the background from folder DIR, its output in viewer.log, and keeps the
# command so that findwindow can start it once more: startviewer DIR COMMAND...
startviewer() {
    viewerdir=$1
    shift
    viewercommand=("$@")
    (cd "$viewerdir" && exec "${viewercommand[@]}" >"$work/viewer.log" 2>&1) &
    viewer=$!
}

# The viewer's window, found by the prefix of its title (the title goes on to say where the
# viewer is); sets wid. The title is read as window managers read it, as UTF-8: xdotool's own
# name search converts titles by its locale and skips those with characters beyond Latin-1.
findwindow() {
    wid=""
    local again=1
    for _ in $(seq 150); do
        # On a loaded machine the X server has now and then refused a client's first
        # connection ("x11 not available"); that is the server's moment, not the viewer's
        # fault, so the viewer is started once more.
        if [ $again = 1 ] && ! kill -0 "$viewer" 2>/dev/null &&
            grep -q "no display could be opened: x11 not available" "$work/viewer.log"; then
            again=0
            wait "$viewer"
            echo "$name: $1: the X server refused the viewer's connection; starting it again" >&2
            startviewer "$viewerdir" "${viewercommand[@]}"
        fi
        for w in $(timeout 5 xdotool search --onlyvisible --classname . 2>/dev/null); do
            case "$(timeout 5 xdotool getwindowname "$w" 2>/dev/null)" in
            "PIXSCOPE 0.32"*)
                wid=$w
                return 0
                ;;
            esac
        done
        sleep 0.1
    done
    fail "$1: no window titled PIXSCOPE 0.32 ... appeared: $(cat "$work/viewer.log")"
}

# Waits up to 10 s for the viewer to end and expects its exit status: expectexit NAME
# [STATUS (default 0)] [WHAT ENDED IT (default Esc)].
expectexit() {
    local expected=${2:-0} cause=${3:-Esc}
    for _ in $(seq 100); do
        kill -0 "$viewer" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$viewer" 2>/dev/null && fail "$1: still running 10 s after $cause"
    wait "$viewer"
    local status=$?
    viewer=""
    [ "$status" -eq "$expected" ] ||
        fail "$1: exit status $status, not $expected: $(cat "$work/viewer.log")"
}
