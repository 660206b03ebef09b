#!/usr/bin/env bash
# Both programs print the one version the build was configured with, and nothing else.
# Usage: version.sh BUILD_DIR.
set -uo pipefail
build=$(cd "$1" && pwd)
fail() { echo "version: $*" >&2; exit 1; }
want="PIXSCOPE $(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
[ "$want" = "PIXSCOPE 0.32" ] || fail "the project's version is '$want'"
# pixtool names itself first, as command-line tools do; the viewer's text is its title's.
for exe in pixscope pixtool; do
    expected=$want
    [ $exe = pixtool ] && expected="pixtool (${want% *}) ${want#* }"
    got=$("$build/$exe" --version 2>&1) || fail "$exe --version failed"
    [ "$got" = "$expected" ] || fail "$exe --version printed '$got'"
done
exit 0
