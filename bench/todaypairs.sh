#!/usr/bin/env bash
# The three decoders of a build against those of an earlier commit (default 11c638c), on the
# same streams, decoded in turn in one process pinned to one core (bench/todaypairs.cpp).
# Usage: bench/todaypairs.sh BUILD_DIR [PAIRS [CORE [COMMIT]]]   (defaults: 31 pairs, core 1)
# BUILD_DIR gives the libraries the comparison links; the earlier decoders come from git.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
pairs=${2:-31}
core=${3:-1}
commit=${4:-11c638c}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/codecs" "$work/support"
# support/cpu.h: the decoders of commits that choose their path by the processor's features
# (the current support library answers them).
for file in codecs/streamheader.h support/memory.h support/cpu.h; do
    if git -C "$root" cat-file -e "$commit:$file" 2>/dev/null; then
        git -C "$root" show "$commit:$file" >"$work/$file"
    fi
done
for kind in 10fb 30fb 46fb; do
    for file in "codecs/decode$kind.h" "codecs/decode$kind.cpp"; do
        git -C "$root" show "$commit:$file" >"$work/$file"
    done
    # Renamed, so that both decoders live in one program; only the earlier headers are seen.
    # The plain paths of commits that have them are renamed too, though only the decoders run,
    # and so are the other names those files define (30 FB's reading in pieces, the dispatch
    # that 46 FB's file holds).
    g++ -std=c++20 -O3 -I"$work" "-Ddecode$kind=decode${kind}_today" \
        "-Ddecode${kind}general=decode${kind}general_today" "-Dopen$kind=open${kind}_today" \
        "-Dread$kind=read${kind}_today" "-Dclose$kind=close${kind}_today" \
        "-Ddecodestream=decodestream_today" "-Ddecodestreamgeneral=decodestreamgeneral_today" \
        -c "$work/codecs/decode$kind.cpp" -o "$work/decode$kind.o"
done
g++ -std=c++20 -O2 -I"$root" "$root/bench/todaypairs.cpp" "$work"/decode*.o \
    "$build/libpixcodecs.a" "$build/libpixsupport.a" "$build/libpixplatform.a" \
    "$build/libpixsupport.a" -o "$work/todaypairs"
taskset -c "$core" "$work/todaypairs" "$pairs"
