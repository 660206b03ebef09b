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

# Microseconds of one run of the command, its output thrown away. out is removed first, and
# for tar (which needs it there) made anew.
elapsed() {
    rm -rf "$work/out"
    [ "$1" = tar ] && mkdir "$work/out"
    local start=$EPOCHREALTIME
    taskset -c "$core" "$@" >/dev/null 2>&1
    local end=$EPOCHREALTIME
    echo $(((${end/./} - ${start/./})))
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
u=() e=() t1=() t2=() ru=() re=() rt=() bu=() be=()
for ((i = 0; i < runs; i++)); do
    # The order within a round turns, so that no command always follows the same one.
    if ((i % 2)); then
        a=$(elapsed tar -xf "$work/unpacked.tar" -C "$work/out")
        b=$(elapsed tar -xf "$work/exported.tar" -C "$work/out")
        x=$(elapsed "$pixtool" export --tree -j 1 -d "$work/out" "$archive")
        y=$(elapsed "$pixtool" unpack -d "$work/out" "$archive")
    else
        y=$(elapsed "$pixtool" unpack -d "$work/out" "$archive")
        x=$(elapsed "$pixtool" export --tree -j 1 -d "$work/out" "$archive")
        b=$(elapsed tar -xf "$work/exported.tar" -C "$work/out")
        a=$(elapsed tar -xf "$work/unpacked.tar" -C "$work/out")
    fi
    if [ -n "${BEFORE:-}" ]; then
        oy=$(elapsed "$BEFORE" unpack -d "$work/out" "$archive")
        ox=$(elapsed "$BEFORE" export --tree -j 1 -d "$work/out" "$archive")
        bu+=("$(awk -v o="$y" -v q="$oy" 'BEGIN { print o / q }')")
        be+=("$(awk -v o="$x" -v q="$ox" 'BEGIN { print o / q }')")
    fi
    u+=("$y") e+=("$x") t1+=("$a") t2+=("$b")
    ru+=("$(awk -v o="$y" -v q="$a" 'BEGIN { print o / q }')")
    re+=("$(awk -v o="$x" -v q="$a" 'BEGIN { print o / q }')")
    rt+=("$(awk -v o="$x" -v q="$b" 'BEGIN { print o / q }')")
done
rm -rf "$work/out"

ms() { printf '%s\n' "$@" | median | awk '{ printf "%.1f", $1 / 1000 }'; }
status=0
report() { # name, own ms, peer and its ms, limit, ratios...
    local ratios=("${@:5}") ratio low high
    ratio=$(printf '%s\n' "${ratios[@]}" | median)
    low=$(printf '%s\n' "${ratios[@]}" | sort -g | head -1)
    high=$(printf '%s\n' "${ratios[@]}" | sort -g | tail -1)
    printf '%-20s %8s ms   peer %-32s ratio %.2f (%.2f-%.2f)' "$1" "$2" "$3" "$ratio" "$low" "$high"
    if [ "$4" = - ]; then
        echo
    else
        printf ' limit %s\n' "$4"
        awk -v r="$ratio" -v l="$4" 'BEGIN { exit !(r > l) }' && status=1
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
