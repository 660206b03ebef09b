#!/usr/bin/env bash
# cmake --install into a temporary prefix: both programs, man pages that man reads without a
# warning and that name every command, key, switch and exit status, a desktop entry that
# validates, the icon drawn by the build, and a bash completion that completes commands,
# options and item names. Usage: install.sh BUILD_DIR.
set -uo pipefail
build=$(cd "$1" && pwd)
fail() { echo "install: $*" >&2; exit 1; }
source "$(dirname "$0")/desktop.bash"
installprefix "$build" man desktop-file-validate pngcheck convert

for f in bin/pixscope bin/pixtool; do
    [ -x "$prefix/$f" ] || fail "no $f"
done
[ "$("$prefix/bin/pixtool" --version)" = "pixtool (PIXSCOPE) 0.32" ] || fail "installed pixtool --version"

man1=$prefix/share/man/man1
for page in pixscope pixtool; do
    [ -f "$man1/$page.1" ] || fail "no share/man/man1/$page.1"
    warnings=$(MANWIDTH=80 man --warnings -l "$man1/$page.1" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$page.1: $warnings"
    MANWIDTH=200 man -l "$man1/$page.1" 2>/dev/null | col -b >"$work/$page.txt"
done
# Every command pixtool lists, every option it has, and every exit status.
commands=$("$prefix/bin/pixtool" help | sed -n 's/^  \([a-z0-9]*\) .*/\1/p; s/^  \([a-z0-9]*\)$/\1/p')
[ -n "$commands" ] || fail "pixtool help lists no commands"
for c in $commands help; do
    grep -qE "^ {7}([a-z0-9]+, )*$c( |,|$)" "$work/pixtool.txt" || fail "pixtool.1 does not describe '$c'"
done
for o in $(sed -n 's/^ *\(-[a-z]\), \(--[a-z]*\).*/\1 \2/p; s/^  \(--[a-z]*\) .*/\1/p' \
    <("$prefix/bin/pixtool" help list; for c in $commands; do "$prefix/bin/pixtool" help "$c"; done) |
    sort -u) --help --version; do
    grep -q -- "$o" "$work/pixtool.txt" || fail "pixtool.1 does not name $o"
done
for page in pixscope pixtool; do
    sed -n '/^EXIT STATUS/,/^[A-Z]/p' "$work/$page.txt" >"$work/$page.exit"
done
for s in 0 1 2; do
    grep -qE "^ +$s( |$)" "$work/pixtool.exit" || fail "pixtool.1 lacks exit status $s"
done
for s in 0 1; do
    grep -qE "^ +$s( |$)" "$work/pixscope.exit" || fail "pixscope.1 lacks exit status $s"
done
for k in Up Down Home End "Page Up" "Page Down" Enter Right Backspace Left Ctrl Shift Esc \
    -fullscreen -pcx -scale --version "+, -" "t, T" "p, P" "F1 or ?" F11 Alt+Enter "double click" \
    wheel drag "right button" drop; do
    grep -qF -- "$k" "$work/pixscope.txt" || fail "pixscope.1 does not name '$k'"
done
for k in s f S F g; do
    grep -qE "^ {7}$k( |$)" "$work/pixscope.txt" || fail "pixscope.1 does not describe key $k"
done

desktop=$prefix/share/applications/pixscope.desktop
[ -f "$desktop" ] || fail "no share/applications/pixscope.desktop"
out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate: $out"
grep -qx 'Exec=pixscope %f' "$desktop" || fail "the desktop entry does not open folders with %f"
grep -qE '^MimeType=(.*;)?inode/directory;' "$desktop" || fail "the desktop entry takes no folders"

icon=$prefix/share/icons/hicolor/64x64/apps/pixscope.png
[ -f "$icon" ] || fail "no icon"
pngcheck -q "$icon" >/dev/null || fail "the icon is no valid PNG"
[ "$(convert "$icon" -format '%wx%h' info:)" = 64x64 ] || fail "the icon is not 64 x 64"
# The panel's brown, the list's black, the selection bar's blue and the font's white.
colours=$(convert "$icon" -format %c histogram:info:)
for rgb in '(100,50,0)' '(0,0,0)' '(0,0,255)' '(255,255,255)'; do
    echo "$colours" | tr -d ' ' | grep -qF "$rgb" || fail "the icon lacks the colour $rgb"
done

completion=$prefix/share/bash-completion/completions/pixtool
[ -f "$completion" ] || fail "no bash completion"
mkdir -p "$work/tree/sub"
# Two 10 FB streams of one byte each (the scan lists only game data).
printf '\x10\xfb\x00\x00\x01\xfc\x78' >"$work/tree/one two.10fb"
printf '\x10\xfb\x00\x00\x01\xfc\x78' >"$work/tree/other.10fb"
# Completes the words as bash would, with the installed pixtool first on the PATH.
complete_words() {
    PATH="$prefix/bin:$PATH" bash -c '
        source "$1"; shift
        COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
        _pixtool
        printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$@"
}
[ "$(complete_words pixtool li)" = list ] || fail "the command is not completed"
# Every command pixtool lists, and every option its help names.
for c in $commands; do
    complete_words pixtool "$c" | grep -qx -- "$c" || fail "the command $c is not completed"
    for o in $("$prefix/bin/pixtool" help "$c" | grep -oE '^ +(-[a-z], )?--[a-z]+' |
        grep -oE -- '--[a-z]+'); do
        complete_words pixtool "$c" "${o:0:4}" | grep -qx -- "$o" ||
            fail "the option $o of $c is not completed"
    done
done
[ "$(complete_words pixtool list --j)" = --json ] || fail "the option is not completed"
[ "$(complete_words pixtool export --tr)" = --tree ] || fail "--tree is not completed"
items=$(complete_words pixtool list "$work/tree" o)
[ "$items" = "$(printf '%s\n' 'one\ two.10fb' other.10fb)" ] || fail "item names: '$items'"
[ "$(complete_words pixtool cat --name x "$work/tree" s)" = sub ] || fail "items after --name"
# The switches of replace take no value: after them come PATH and its items.
for switch in --palette --lossy; do
    items=$(complete_words pixtool replace $switch "$work/tree" o)
    [ "$items" = "$(printf '%s\n' 'one\ two.10fb' other.10fb)" ] ||
        fail "replace $switch: items '$items'"
done
exit 0
