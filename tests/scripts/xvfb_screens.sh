#!/usr/bin/env bash
# pixscope on a 1920 x 1080 X display (Xvfb): the window takes scale 2 (1280 x 960) and shows
# the headless scale-1 picture doubled pixel for pixel; a click on the third row at scaled
# coordinates, a double click and the wheel over the view do what the same session does
# headless; made 1000 x 700 it holds a 1000 x 700 screen at scale 1; F11 covers the screen
# with a 960 x 540 screen at scale 2 (once, however long it is held) and F11 again gives the
# 1280 x 960 window back; sized as a maximised window (1900 x 1040: Xvfb runs no window
# manager that could maximise it) it holds a 950 x 520 screen at scale 2; Ctrl+Minus and
# Ctrl+Plus step the scale in the 1280 x 960 window; "xdotool
# type --delay 0" into the input box loses nothing. Every screen is compared with the shot of
# the same steps under `pixtool play`.
# Usage: xvfb_screens.sh BUILD_DIR. Every wait is bounded.
set -uo pipefail
build=$(cd "$1" && pwd)
exe=$build/pixscope
pixtool=$build/pixtool
name=xvfb_screens
source "$(dirname "$0")/xvfb_common.bash"
[ -x "$exe" ] || fail "no $exe"
for tool in Xvfb xdotool import convert compare timeout; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/deps installs it)"
done

"$pixtool" samples "$work/tree" >/dev/null || fail "pixtool samples failed"

# The same steps headless: each shot is what the X screen must show at that point. Rows are
# 9 pixels from y = 36: the third row's middle is y = 58, the sixth (pictures.shp) y = 85.
cat >"$work/session.txt" <<'EOF'
shot start.png
title start-title.txt
click 200 116
shot third.png
dblclick 200 170
key down
wheel 900 480 1
shot zoom.png
title zoom-title.txt
resize 1000 700
shot small.png
resize 1280 960
key f11
move 5 5
shot full.png
key f11
resize 1900 1040
shot max.png
title max-title.txt
resize 1280 960
key minus ctrl
shot scale1.png
title scale1-title.txt
key plus ctrl
shot scale2.png
char s
burst text hello
char enter
char esc
char esc
EOF
mkdir -p "$work/headless"
printf 'shot %s/one.png\n' "$work/headless" >"$work/one.txt"
(cd "$work/tree" && "$pixtool" play "$work/one.txt" -desktop 1920x1080 -scale 1 .) ||
    fail "headless scale-1 session failed"
sed -i -E "s#^(shot|title) #\\1 $work/headless/#" "$work/session.txt"
(cd "$work/tree" && "$pixtool" play "$work/session.txt" -desktop 1920x1080 .) ||
    fail "headless session failed"
[ -f "$work/tree/ballhello.png" ] || fail "headless: the typed name did not arrive whole"
rm -f "$work/tree/ballhello.png"
convert "$work/headless/one.png" -sample 200% "$work/headless/doubled.png"

startxvfb 1920x1080x24

# Pixels that differ between two pictures of the same size (a large number when the sizes
# differ).
differ() {
    compare -metric AE "$1" "$2" null: 2>&1 | awk '{print int($1)}'
}

# Screenshots (of the window, or of the whole screen with "root") until one equals the
# expected picture, for 10 s at most.
expect() {
    local what=$1 want=$2 got=""
    for _ in $(seq 20); do
        if [ "$what" = root ]; then
            timeout 10 import -window root "$work/x.png" 2>/dev/null
        else
            timeout 10 import -window "$wid" "$work/x.png" 2>/dev/null
        fi
        got=$(differ "$work/x.png" "$want")
        [ "$got" = 0 ] && return 0
        sleep 0.5
    done
    cp "$work/x.png" "/tmp/xvfb_screens_$(basename "$want")" 2>/dev/null
    cp "$want" "/tmp/xvfb_screens_want_$(basename "$want")" 2>/dev/null
    fail "$(basename "$want"): $got pixels differ from the headless shot"
}

# The window's title (as a window manager shows it) is the headless session's.
expecttitle() {
    local want got=""
    want=$(cat "$work/headless/$1")
    for _ in $(seq 20); do
        got=$(timeout 5 xdotool getwindowname "$wid")
        [ "$got" = "$want" ] && return 0
        sleep 0.25
    done
    fail "the title is '$got', not '$want'"
}

geometry() {
    local want=$1 X Y WIDTH HEIGHT SCREEN WINDOW
    for _ in $(seq 50); do
        eval "$(timeout 5 xdotool getwindowgeometry --shell "$wid")"
        [ "${WIDTH}x$HEIGHT" = "$want" ] && return 0
        sleep 0.1
    done
    fail "the window is ${WIDTH}x$HEIGHT, not $want"
}

startviewer "$work/tree" timeout 120 "$exe" .
findwindow "the window"
geometry 1280x960
expect window "$work/headless/doubled.png"
expect window "$work/headless/start.png"
expecttitle start-title.txt
echo "xvfb_screens: the window is 1280x960, the scale-1 picture doubled"

timeout 5 xdotool mousemove --window "$wid" 200 116 click 1
expect window "$work/headless/third.png"
timeout 5 xdotool mousemove --window "$wid" 200 170 click --repeat 2 --delay 80 1
timeout 5 xdotool key Down
timeout 5 xdotool mousemove --window "$wid" 900 480 click 4
expect window "$work/headless/zoom.png"
expecttitle zoom-title.txt
echo "xvfb_screens: click, double click and wheel ok"

timeout 5 xdotool windowsize "$wid" 1000 700
geometry 1000x700
expect window "$work/headless/small.png"
timeout 5 xdotool windowsize "$wid" 1280 960
geometry 1280x960
echo "xvfb_screens: 1000x700 holds a 1000x700 screen at scale 1"
# A place of the user's own, which F11 and back must keep.
timeout 5 xdotool windowmove --sync "$wid" 150 70

# F11 held down past the keyboard's repeat delay switches once: the repeats do nothing.
timeout 5 xdotool keydown F11
geometry 1920x1080
for _ in $(seq 10); do
    sleep 0.2
    eval "$(timeout 5 xdotool getwindowgeometry --shell "$wid")"
    [ "${WIDTH}x$HEIGHT" = 1920x1080 ] ||
        fail "F11 held down: the window went back to ${WIDTH}x$HEIGHT"
done
timeout 5 xdotool keyup F11
timeout 5 xdotool mousemove 5 5
expect root "$work/headless/full.png"
timeout 5 xdotool key F11
geometry 1280x960
eval "$(timeout 5 xdotool getwindowgeometry --shell "$wid")"
[ "$X,$Y" = 150,70 ] || fail "F11 and back: the window is at $X,$Y, not where it was (150,70)"
echo "xvfb_screens: F11 and back ok"

# Where a maximised window is: all of it on the screen, for the screenshot.
timeout 5 xdotool windowmove --sync "$wid" 0 0
timeout 5 xdotool windowsize "$wid" 1900 1040
geometry 1900x1040
expect window "$work/headless/max.png"
expecttitle max-title.txt
timeout 5 xdotool windowsize "$wid" 1280 960
geometry 1280x960
echo "xvfb_screens: a maximised 1900x1040 window holds a 950x520 screen at scale 2"

# Ctrl+Minus: scale 1 in the same window, a 1280 x 960 screen; the "-" typed with it is no
# zoom key. Ctrl+Plus (the = key) back to 2.
timeout 5 xdotool key ctrl+minus
expect window "$work/headless/scale1.png"
expecttitle scale1-title.txt
timeout 5 xdotool key ctrl+equal
expect window "$work/headless/scale2.png"
# The keypad's - and + with Ctrl do the same, and type no zoom key either.
timeout 5 xdotool key ctrl+KP_Subtract
expect window "$work/headless/scale1.png"
timeout 5 xdotool key ctrl+KP_Add
expect window "$work/headless/scale2.png"
echo "xvfb_screens: Ctrl+Minus and Ctrl+Plus change the scale, the window keeping its size"

timeout 5 xdotool key s
sleep 0.5
timeout 5 xdotool type --delay 0 hello
timeout 5 xdotool key Return
for _ in $(seq 50); do
    [ -f "$work/tree/ballhello.png" ] && break
    sleep 0.1
done
[ -f "$work/tree/ballhello.png" ] || fail "typed burst lost: $(ls "$work/tree")"
echo "xvfb_screens: a typed burst arrives whole"

timeout 5 xdotool key Escape
sleep 0.3
timeout 5 xdotool key Escape
expectexit "the window"

# Full screen on a 16-bit desktop: the picture is converted when it is shown.
startxvfb 1024x768x16
startviewer "$work/tree" timeout 60 "$exe" -fullscreen .
findwindow "16 bits"
geometry 1024x768
# The side panel's brown (100, 50, 0) as 16 bits keep it, 20 pixels into the picture at
# (192, 144).
brown=""
for _ in $(seq 20); do
    timeout 10 import -window root "$work/x.png" 2>/dev/null
    brown=$(pixel "$work/x.png" 217 614)
    IFS=, read -r r g b <<<"$brown"
    [ "$r" -ge 90 ] && [ "$r" -le 110 ] && [ "$g" -ge 40 ] && [ "$g" -le 60 ] && [ "$b" -le 10 ] && break
    brown=""
    sleep 0.5
done
[ -n "$brown" ] || fail "16 bits: the side panel is not shown"
timeout 5 xdotool key Escape
expectexit "16 bits"
echo "xvfb_screens: full screen on a 16-bit desktop ok"
exit 0
