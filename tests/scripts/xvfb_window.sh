#!/usr/bin/env bash
# pixscope on a real X display (Xvfb): it opens its 640 x 480 window, shows the static layout
# (brown side panel, sunken list frame from (14,34) to (198,467)), ends with exit status 0 when
# Esc is typed, and does the same full screen, centred on the larger display; it ends with
# status 1 when the display goes away.
# Usage: xvfb_window.sh BUILD_DIR. Every wait is bounded.
set -uo pipefail
build=$(cd "$1" && pwd)
exe=$build/pixscope
name=xvfb_window
source "$(dirname "$0")/xvfb_common.bash"
[ -x "$exe" ] || fail "no $exe"
for tool in Xvfb xdotool import convert timeout; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/deps installs it)"
done

startxvfb 1024x768x24
mkdir -p "$work/tree/one" "$work/tree/two"

# Screenshots until the layout shows at client offset (ox, oy) of the window, for 10 s at
# most; prints the first probe that never matched.
checklayout() {
    local ox=$1 oy=$2 probes bad=""
    probes=("5 470 100,50,0" "100 10 100,50,0" "14 34 85,85,85" "14 467 85,85,85"
            "198 34 255,255,255" "198 467 255,255,255" "100 300 0,0,0" "400 240 0,0,0")
    for _ in $(seq 20); do
        bad=""
        timeout 10 import -window root "$work/shot.png" 2>/dev/null || { sleep 0.5; continue; }
        for p in "${probes[@]}"; do
            set -- $p
            got=$(pixel "$work/shot.png" $((ox + $1)) $((oy + $2)))
            [ "$got" = "$3" ] || { bad="($1,$2) is $got, not $3"; break; }
        done
        [ -z "$bad" ] && return 0
        sleep 0.5
    done
    echo "$bad"
    return 1
}

# Starts the viewer with the given words, checks its window and screen, types Esc and
# expects exit status 0 within 10 s.
run() {
    local words=$1 wantw=$2 wanth=$3 ox oy
    startviewer "$work" timeout 60 "$exe" $words
    findwindow "$words"
    local X Y WIDTH HEIGHT SCREEN WINDOW
    for _ in $(seq 50); do
        eval "$(timeout 5 xdotool getwindowgeometry --shell "$wid")"
        [ "$WIDTH" = "$wantw" ] && [ "$HEIGHT" = "$wanth" ] && break
        sleep 0.1
    done
    [ "$WIDTH" = "$wantw" ] && [ "$HEIGHT" = "$wanth" ] ||
        fail "$words: window is ${WIDTH}x$HEIGHT, not ${wantw}x$wanth"
    ox=$((X + (WIDTH - 640) / 2 + $4))
    oy=$((Y + (HEIGHT - 480) / 2))
    bad=$(checklayout "$ox" "$oy") || fail "$words: layout not shown: $bad"
    timeout 5 xdotool windowfocus --sync "$wid" 2>/dev/null
    timeout 5 xdotool key --clearmodifiers Escape
    expectexit "$words"
    echo "xvfb_window: '$words' ok"
}

run "tree" 640 480 0
# Xvfb offers only its own 1024 x 768 mode: the 600-pixel layout sits 20 pixels into the
# 640 x 480 picture, which is centred on the display.
run "-fullscreen tree" 1024 768 20

# The display going away (the X server ends) ends the viewer at once with status 1: nothing
# is left to restore, and talking to the lost display at exit aborted or never ended.
startviewer "$work" timeout 60 "$exe" tree
findwindow "display lost"
kill "$xvfb"
wait "$xvfb" 2>/dev/null
xvfb=""
expectexit "display lost" 1 "the X server ended"
echo "xvfb_window: the display going away ends the viewer"
exit 0
