#!/usr/bin/env bash
# The installed icons: 16, 32, 48, 64, 128 and 256 pixels in the hicolor theme; 128 and 256
# are the 64-pixel design enlarged pixel for pixel, and 16, 32 and 48 are drawn for their own
# size: only the design's interface colours (no blended reduction), its brown, black, blue and
# white all there, and not the design merely sampled down.
# Usage: desktop_icons.sh BUILD_DIR.
set -uo pipefail
build=$(cd "$1" && pwd)
fail() { echo "desktop_icons: $*" >&2; exit 1; }
source "$(dirname "$0")/desktop.bash"
installprefix "$build" convert compare pngcheck
icons=$prefix/share/icons/hicolor
differ() { compare -metric AE "$1" "$2" null: 2>&1; }
colours() { convert "$1" -format %c histogram:info: | grep -o '([0-9,]*)' | sort -u; }

for size in 16 32 48 64 128 256; do
    icon=$icons/${size}x$size/apps/pixscope.png
    [ -f "$icon" ] || fail "no ${size}x$size icon"
    pngcheck -q "$icon" >/dev/null || fail "the ${size}x$size icon is no valid PNG"
    [ "$(convert "$icon" -format '%wx%h' info:)" = "${size}x$size" ] ||
        fail "the ${size}x$size icon is $(convert "$icon" -format '%wx%h' info:)"
done
design=$icons/64x64/apps/pixscope.png
for factor in 2 4; do
    size=$((64 * factor))
    convert "$design" -scale "$((factor * 100))%" "$work/enlarged.png"
    [ "$(differ "$icons/${size}x$size/apps/pixscope.png" "$work/enlarged.png")" = 0 ] ||
        fail "the ${size}x$size icon is not the design enlarged $factor times"
done
palette=$(colours "$design")
for size in 16 32 48; do
    icon=$icons/${size}x$size/apps/pixscope.png
    own=$(colours "$icon")
    extra=$(comm -13 <(echo "$palette") <(echo "$own"))
    [ -z "$extra" ] || fail "the ${size}x$size icon has colours the design has not: $extra"
    for rgb in '(100,50,0)' '(0,0,0)' '(0,0,255)' '(255,255,255)'; do
        echo "$own" | grep -qxF "$rgb" || fail "the ${size}x$size icon lacks the colour $rgb"
    done
    convert "$design" -sample "${size}x$size" "$work/sampled.png"
    [ "$(differ "$icon" "$work/sampled.png")" != 0 ] ||
        fail "the ${size}x$size icon is the design sampled down"
done
exit 0
