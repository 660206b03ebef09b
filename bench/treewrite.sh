#!/usr/bin/env bash
# Whole trees written to disk beside the plain tool: pixtool unpack and pixtool export --tree -j 1
# of the round-trip benchmark's BIGF (20 10 FB-packed SHP containers of 100 images of 128 x 128,
# bench_roundtrip --write-dataset) against tar -xf of the folder unpack writes (4,061 files in
# 42 folders), and export also against tar -xf of the folder it writes itself (2,000 PNGs). The
# two of a pair run alternately on one core (taskset), each into a folder that is not there
# yet; removing it is not timed. Every figure is the median of the pair ratios (own time over
# tar's), with the lowest and highest; the script exits 1 when a median is above its limit.
# Usage: bench/treewrite.sh BUILD_DIR [RUNS [CORE]]   (defaults: 11 runs, core 1)
# BENCH_TMP names the folder to write in (default: a new folder in BUILD_DIR, on its disk);
# BEFORE names another build's pixtool, whose unpack and export then run in every round too,
# and are reported as ratios of this build's time to theirs.
set -euo pipefail
build=$(cd "$1" && pwd)
runs=${2:-11}
core=${3:-1}
pixtool=${PIXTOOL:-$build/pixtool}
command -v taskset >/dev/null || { echo "taskset is missing" >&2; exit 1; }
work=$(mktemp -d -p "${BENCH_TMP:-$build}")
trap 'rm -rf "$work"' EXIT
"$build/bench_roundtrip" --write-dataset "$work" >/dev/null
archive=$work/mod.big
printf 'writing in %s (%s)\n' "$work" "$(df --output=fstype "$work" | tail -1)"

# The peers' archives: tar of what unpack and export write, made once.
"$pixtool" unpack -d "$work/unpacked" "$archive"
tar -cf "$work/unpacked.tar" -C "$work/unpacked" .
"$pixtool" export --tree -j 1 -d "$work/exported" "$archive" >/dev/null 2>&1
tar -cf "$work/exported.tar" -C "$work/exported" .
rm -rf "$work/unpacked" "$work/exported"

source "$(dirname "$0")/pairs.bash"
# One timed run into out, which is removed first and for tar (which needs it there) made anew.
into() {
    rm -rf "$work/out"
    [ "$1" = tar ] && mkdir "$work/out"
    elapsed "$@"
}

u=() e=() t1=() t2=() ru=() re=() rt=() bu=() be=()
for ((i = 0; i < runs; i++)); do
    # The order within a round turns, so that no command always follows the same one.
    if ((i % 2)); then
        a=$(into tar -xf "$work/unpacked.tar" -C "$work/out")
        b=$(into tar -xf "$work/exported.tar" -C "$work/out")
        x=$(into "$pixtool" export --tree -j 1 -d "$work/out" "$archive")
        y=$(into "$pixtool" unpack -d "$work/out" "$archive")
    else
        y=$(into "$pixtool" unpack -d "$work/out" "$archive")
        x=$(into "$pixtool" export --tree -j 1 -d "$work/out" "$archive")
        b=$(into tar -xf "$work/exported.tar" -C "$work/out")
        a=$(into tar -xf "$work/unpacked.tar" -C "$work/out")
    fi
    if [ -n "${BEFORE:-}" ]; then
        oy=$(into "$BEFORE" unpack -d "$work/out" "$archive")
        ox=$(into "$BEFORE" export --tree -j 1 -d "$work/out" "$archive")
        bu+=("$(ratio "$y" "$oy")") be+=("$(ratio "$x" "$ox")")
    fi
    u+=("$y") e+=("$x") t1+=("$a") t2+=("$b")
    ru+=("$(ratio "$y" "$a")") re+=("$(ratio "$x" "$a")") rt+=("$(ratio "$x" "$b")")
done
rm -rf "$work/out"

status=0
report() { # name, own ms, peer and its ms, limit, ratios...
    printf '%-20s %8s ms   peer %-32s ratio %s' "$1" "$2" "$3" "$(spread "${@:5}")"
    if [ "$4" = - ]; then
        echo
    else
        printf ' limit %s\n' "$4"
        above "$4" "${@:5}" && status=1
    fi
    return 0
}
printf 'core %s, %s runs a pair, load average %s\n' "$core" "$runs" "$(cut -d' ' -f1-3 /proc/loadavg)"
report unpack "$(ms "${u[@]}")" "tar -xf unpacked $(ms "${t1[@]}") ms" 1.0 "${ru[@]}"
report "export --tree -j 1" "$(ms "${e[@]}")" "tar -xf unpacked $(ms "${t1[@]}") ms" 1.0 "${re[@]}"
report "export --tree -j 1" "$(ms "${e[@]}")" "tar -xf exported $(ms "${t2[@]}") ms" - "${rt[@]}"
if [ -n "${BEFORE:-}" ]; then
    report unpack "$(ms "${u[@]}")" "the same of $BEFORE" - "${bu[@]}"
    report "export --tree -j 1" "$(ms "${e[@]}")" "the same of $BEFORE" - "${be[@]}"
fi
exit $status
