#!/usr/bin/env bash
# The installed thumbnailer, run as a thumbnail manager runs it: its Exec line with %s the size,
# %i an input path holding a blank and %o a file in another folder. The picture is the image
# the viewer decodes, enlarged by a whole factor with its transparency kept; a file without an
# image gives exit status 1 and no file. The entry offers every type of the MIME package.
# Usage: thumbnailer.sh BUILD_DIR.
set -uo pipefail
build=$(cd "$1" && pwd)
fail() { echo "thumbnailer: $*" >&2; exit 1; }
source "$(dirname "$0")/desktop.bash"
installprefix "$build" convert compare pngcheck
entry=$prefix/share/thumbnailers/pixscope.thumbnailer
[ -f "$entry" ] || fail "no share/thumbnailers/pixscope.thumbnailer"
grep -qx '\[Thumbnailer Entry\]' "$entry" || fail "no [Thumbnailer Entry] group"
offered=$(sed -n 's/^MimeType=//p' "$entry" | tr ';' '\n' | sed '/^$/d' | sort)
types=$(sed -n 's/.*<mime-type type="\([^"]*\)".*/\1/p' "$prefix/share/mime/packages/pixscope.xml" |
    sort)
[ -n "$types" ] && [ "$offered" = "$types" ] ||
    fail "the thumbnailer's MimeType is not the package's types: $offered"

"$prefix/bin/pixtool" samples "$work/my samples" >/dev/null || fail "pixtool samples failed"
mkdir -p "$work/thumbnails"
# Runs the Exec line as a thumbnail manager substitutes it; sets status.
thumbnail() {
    execwords "$entry" s="$1" i="$2" o="$3"
    (cd "$work" && PATH="$prefix/bin:$PATH" "${words[@]}" 2>"$work/stderr")
    status=$?
}

# The same pixels and coverage: flattened over magenta, and the alpha channel alone.
samepicture() {
    local f
    for f in "$1" "$2"; do
        convert "$f" -background '#ff00ff' -flatten "$f.flat.png" &&
            convert "$f" -alpha extract "$f.alpha.png" || fail "cannot read $f"
    done
    [ "$(compare -metric AE "$1.flat.png" "$2.flat.png" null: 2>&1)" = 0 ] &&
        [ "$(compare -metric AE "$1.alpha.png" "$2.alpha.png" null: 2>&1)" = 0 ]
}

# checker.shp holds one 128 x 128 image with a transparent index: at 256 it is doubled and
# fills the picture, at 512 it is 4 times as big, at 400 3 times, centred (8 pixels of border).
"$prefix/bin/pixtool" png -o "$work/chek.png" "$work/my samples/checker.shp" chek ||
    fail "pixtool png of the image failed"
while read -r size factor border; do
    out=$work/thumbnails/checker-$size.png
    thumbnail "$size" "$work/my samples/checker.shp" "$out"
    [ "$status" = 0 ] || fail "-s $size: exit status $status: $(cat "$work/stderr")"
    pngcheck -q "$out" >/dev/null || fail "-s $size: no valid PNG"
    [ "$(convert "$out" -format '%wx%h %[channels]' info:)" = "${size}x$size srgba" ] ||
        fail "-s $size: $(convert "$out" -format '%wx%h %[channels]' info:), not ${size}x$size with alpha"
    convert "$work/chek.png" -scale "$((factor * 100))%" -background none -gravity center \
        -extent "${size}x$size" "$work/want-$size.png"
    samepicture "$out" "$work/want-$size.png" || fail "-s $size: not the image enlarged $factor times"
    corner=$(convert "$out" -format '%[fx:int(255*p{0,0}.a)]' info:)
    [ "$border" = 0 ] || [ "$corner" = 0 ] || fail "-s $size: the border is not transparent"
done <<'EOF2'
256 2 0
400 3 8
512 4 0
EOF2
# The image's transparent index is transparent in the picture too.
transparent=$(convert "$work/chek.png" -alpha extract -format '%[fx:minima.r]' info:)
[ "$transparent" = 0 ] || fail "the sample image has no transparent pixel to keep"

# A file without an image: status 1 and no file, so the file manager keeps its own icon.
thumbnail 128 "$work/my samples/scene.orip" "$work/thumbnails/scene.png"
[ "$status" = 1 ] || fail "a file without an image: exit status $status"
[ -e "$work/thumbnails/scene.png" ] && fail "a file without an image: a file was written"
[ -z "$(ls -A "$work/thumbnails" | grep -v '^checker-')" ] || fail "left behind: $(ls -A "$work/thumbnails")"
exit 0
