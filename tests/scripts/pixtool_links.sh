#!/usr/bin/env bash
# pixtool runs on the headless back-end alone: it must not load SDL or any library only the
# window needs, while the viewer still does (so the check cannot pass by finding nothing).
# Usage: pixtool_links.sh BUILD_DIR.
set -uo pipefail
build=$(cd "$1" && pwd)
fail() { echo "pixtool_links: $*" >&2; exit 1; }
[ -x "$build/pixtool" ] || fail "no $build/pixtool"
[ -x "$build/pixscope" ] || fail "no $build/pixscope"
needed() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; }
needed "$build/pixscope" | grep -q '^libSDL2' || fail "the viewer does not load SDL2"
window_only=$(needed "$build/pixtool" | grep -E '^lib(SDL|X11|Xext|wayland|GL|EGL|vulkan|asound|pulse|dbus)')
[ -z "$window_only" ] || fail "pixtool loads $window_only"
exit 0
