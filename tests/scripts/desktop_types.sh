#!/usr/bin/env bash
# The installed shared MIME info package, as a file manager sees it through GIO: every data
# file of the sample tree gets its type by its first bytes (the .qpp list, told apart by name
# alone, gets none), files the viewer would not list and ordinary files get what they get
# without the package, and a two-byte magic gives way to another type's stronger rule.
# Usage: desktop_types.sh BUILD_DIR.
set -uo pipefail
build=$(cd "$1" && pwd)
fail() { echo "desktop_types: $*" >&2; exit 1; }
source "$(dirname "$0")/desktop.bash"
installprefix "$build" update-mime-database update-desktop-database gio gzip python3
package=$prefix/share/mime/packages/pixscope.xml
[ -f "$package" ] || fail "no share/mime/packages/pixscope.xml"
out=$(update-mime-database "$prefix/share/mime" 2>&1 | grep -v -e 'not in the search path' \
    -e 'XDG_DATA_HOME and XDG_DATA_DIRS' -e 'environment variables' -e 'be able to find it' \
    -e 'currently searched' -e '^- ' -e '^$')
[ -z "$out" ] || fail "update-mime-database: $out"

# A user's own database must not take part: an empty data home for both lookups.
mkdir -p "$work/home"
typewith() {
    XDG_DATA_HOME=$work/home XDG_DATA_DIRS=$prefix/share:/usr/share \
        gio info -a standard::content-type "$1" | sed -n 's/^ *standard::content-type: //p'
}
typewithout() {
    XDG_DATA_HOME=$work/home XDG_DATA_DIRS=/usr/share \
        gio info -a standard::content-type "$1" | sed -n 's/^ *standard::content-type: //p'
}

"$build/pixtool" samples "$work/samples" >/dev/null || fail "pixtool samples failed"
# Every data file of the sample tree and the type its first bytes give it.
while read -r file type; do
    [ -f "$work/samples/$file" ] || fail "the sample tree has no $file"
    got=$(typewith "$work/samples/$file")
    [ "$got" = "$type" ] || fail "$file: '$got', not $type"
    icon=$(XDG_DATA_HOME=$work/home XDG_DATA_DIRS=$prefix/share:/usr/share \
        gio info -a standard::icon "$work/samples/$file" | sed -n 's/^ *standard::icon: //p')
    [ "${icon%%,*}" = pixscope ] || fail "$file: a file manager shows the icons $icon"
done <<'EOF'
archive.big application/x-pixscope-bigf
checker.shp application/x-pixscope-shp
palettes.shp application/x-pixscope-shp
pictures.shp application/x-pixscope-shp
title.shp application/x-pixscope-shp
scene.orip application/x-pixscope-orip
lists.c0fb application/x-pixscope-c0fb
nested.10fb application/x-pixscope-10fb
streams/stripes.10fb application/x-pixscope-10fb
streams/stripes.30fb application/x-pixscope-30fb
tiles.ppv application/x-pixscope-30fb
streams/stripes.46fb application/x-pixscope-46fb
EOF
listed=$(find "$work/samples" -type f ! -name '*.PAL' | wc -l)
[ "$listed" -eq 13 ] || fail "the sample tree holds $listed data files, not the 13 checked here"

# The shortest files the scan lists: the magic is the whole file.
mkdir -p "$work/plain"
printf 'SHP' >"$work/plain/three"
printf '\x46\xfb' >"$work/plain/two"
[ "$(typewith "$work/plain/three")" = application/x-pixscope-shp ] || fail "a bare SHP is not typed"
[ "$(typewith "$work/plain/two")" = application/x-pixscope-46fb ] || fail "a bare 46 FB is not typed"

# Files the viewer does not list, or lists by name only, and ordinary files: the package
# changes nothing. The first of each pair of bytes is one the tagging tests, the rest not.
printf 'BIGG\0\0\0\0' >"$work/plain/bigg.big"
printf 'SHQ\0\0\0\0\0' >"$work/plain/shq.shp"
printf 'ORIX\0\0\0\0' >"$work/plain/orix"
printf '\x20\xfb\0\0\0\0\0\0' >"$work/plain/kind20"
printf '\xfb\x10\0\0\0\0\0\0' >"$work/plain/swapped"
cp "$work/samples/sprites.qpp" "$work/plain/sprites.qpp"
cp "$work/samples/sprites.qpp" "$work/plain/sprites"
# A 10 FB head in front of a DICOM preamble: DICOM's rule (offset 128, priority 50) is the
# stronger, so the two-byte magic must not take the file.
{ printf '\x10\xfb'; head -c 126 /dev/zero; printf 'DICM'; head -c 64 /dev/zero; } \
    >"$work/plain/preamble"
printf 'hello, world\n' >"$work/plain/notes.txt"
printf 'hello, world\n' >"$work/plain/notes"
printf '\x10\xfbhello\n' >"$work/plain/streamlike.txt"
cp "$prefix/bin/pixtool" "$work/plain/program"
gzip -c "$work/plain/notes" >"$work/plain/notes.gz"
gzip -c "$work/plain/notes" >"$work/plain/packed"
python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1], "w").writestr("a.txt", "hello")' \
    "$work/plain/notes.zip"
cp "$work/plain/notes.zip" "$work/plain/zipped"
: >"$work/plain/empty"
cp "$prefix/share/icons/hicolor/64x64/apps/pixscope.png" "$work/plain/icon.png"
cp "$prefix/share/icons/hicolor/64x64/apps/pixscope.png" "$work/plain/icon"
for file in bigg.big shq.shp orix kind20 swapped sprites.qpp sprites preamble notes.txt notes \
    streamlike.txt program notes.gz packed notes.zip zipped empty icon.png icon; do
    want=$(typewithout "$work/plain/$file")
    got=$(typewith "$work/plain/$file")
    [ -n "$want" ] || fail "$file: no type without the package"
    [ "$got" = "$want" ] || fail "$file: '$got' with the package, '$want' without"
done
[ "$(typewithout "$work/plain/preamble")" = application/dicom ] ||
    fail "the DICOM preamble is no DICOM file to this system's database"

# Every type names the program's icon and says in English what it is.
types=$(sed -n 's/.*<mime-type type="\([^"]*\)".*/\1/p' "$package" | sort)
[ "$(echo "$types" | wc -l)" -eq 7 ] || fail "the package has not the seven types: $types"
for t in $types; do
    grep -qx "$t:pixscope" "$prefix/share/mime/icons" || fail "$t does not name the icon"
    grep -q '<comment>[A-Z0-9][^<]* game [^<]*</comment>' "$prefix/share/mime/$t.xml" ||
        fail "$t has no English comment in the database"
done
grep -q '<glob' "$package" && fail "the package claims files by name"

# "Open with PIXSCOPE": the desktop entry takes folders and every one of these types.
desktop=$prefix/share/applications/pixscope.desktop
offered=$(sed -n 's/^MimeType=//p' "$desktop" | tr ';' '\n' | sed '/^$/d' | sort)
[ "$offered" = "$(printf '%s\n' inode/directory $types | sort)" ] ||
    fail "the desktop entry's MimeType is not inode/directory and the seven types: $offered"
# What a file manager offers: GIO reads the types of the folder's entries from the cache that
# update-desktop-database writes, and lists an entry only when its program is on the PATH.
update-desktop-database "$prefix/share/applications" || fail "update-desktop-database failed"
for t in inode/directory $types; do
    PATH="$prefix/bin:$PATH" XDG_DATA_HOME=$work/home XDG_DATA_DIRS=$prefix/share:/usr/share \
        gio mime "$t" | sed -n '/^Registered applications:/,/^[A-Z]/p' | grep -qx $'\tpixscope.desktop' ||
        fail "a file manager does not offer PIXSCOPE for $t"
done
exit 0
