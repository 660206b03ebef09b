#!/usr/bin/env bash
# "Open with PIXSCOPE": the desktop entry's Exec line, run as a desktop runs it with a data file
# for %f (a path holding a blank), opens the viewer with that file entered at once: the window
# shows what the same start shows under `pixtool play`, and its title names the file.
# Usage: xvfb_openwith.sh BUILD_DIR. Every wait is bounded.
set -uo pipefail
build=$(cd "$1" && pwd)
exe=$build/pixscope
pixtool=$build/pixtool
name=xvfb_openwith
source "$(dirname "$0")/xvfb_common.bash"
source "$(dirname "$0")/desktop.bash"
entry=$(dirname "$0")/../../docs/pixscope.desktop
[ -x "$exe" ] || fail "no $exe"
for tool in Xvfb xdotool import convert compare timeout; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/deps installs it)"
done

"$pixtool" samples "$work/my samples" >/dev/null || fail "pixtool samples failed"
mkdir -p "$work/home"
file="$work/my samples/archive.big"

# The same start headless, from the same working folder (palette files are read from there).
printf 'shot %s\ntitle %s\n' "$work/want.png" "$work/want-title.txt" >"$work/session.txt"
(cd "$work/home" && "$pixtool" play "$work/session.txt" "$file") || fail "headless start failed"
grep -qF "archive.big" "$work/want-title.txt" ||
    fail "headless: the title does not name the file: $(cat "$work/want-title.txt")"

execwords "$entry" f="$file"
[ "${words[0]}" = pixscope ] || fail "the Exec line does not start pixscope: ${words[*]}"
startxvfb 1024x768x24
startviewer "$work/home" env PATH="$build:$PATH" timeout 60 "${words[@]}"
findwindow "Exec=$(sed -n 's/^Exec=//p' "$entry")"

got=""
for _ in $(seq 20); do
    timeout 10 import -window "$wid" "$work/got.png" 2>/dev/null
    got=$(compare -metric AE "$work/got.png" "$work/want.png" null: 2>&1 | awk '{print int($1)}')
    [ "$got" = 0 ] && break
    sleep 0.5
done
[ "$got" = 0 ] || fail "the window differs from the headless start in $got pixels"
title=$(timeout 5 xdotool getwindowname "$wid")
[ "$title" = "$(cat "$work/want-title.txt")" ] || fail "the title is '$title'"
timeout 5 xdotool windowfocus --sync "$wid" 2>/dev/null
timeout 5 xdotool key --clearmodifiers Escape
sleep 0.3
timeout 5 xdotool key --clearmodifiers Escape
expectexit "open with"
echo "xvfb_openwith: the Exec line opens $file entered"
exit 0
