#!/usr/bin/env bash
# Commands that handle every image of one level must cost O(n) in its images: pixtool unpack,
# sheet and export of an SHP of 10,000 and of 40,000 small 8-bit images with no palette item
# (bench_export --write-many), and `ls -lR` of the level mounted by pixtool mount (every .png's
# size made), each pinned to one core, the two sizes alternating run by run.
# The figure is the median time of 40,000 over the median time of 10,000; it must stay at most
# 4.5 (4 is linear), and the script exits 1 when it does not.
# Usage: bench/manyimages.sh BUILD_DIR [RUNS [CORE]]   (defaults: 3 runs, core 1); BENCH_TMP
# names the folder for the data and the output (default /dev/shm).
set -euo pipefail
build=$(cd "$1" && pwd)
runs=${2:-3}
core=${3:-1}
pixtool=$build/pixtool
command -v taskset >/dev/null || { echo "taskset is missing" >&2; exit 1; }

# In memory (tmpfs) where the machine has it, so that the figures are the program's and not
# the disk journal's.
tmp=${BENCH_TMP:-/dev/shm}
[ -d "$tmp" ] && [ -w "$tmp" ] || tmp=${TMPDIR:-/tmp}
work=$(mktemp -d -p "$tmp")
# Unmounts what a mount run left mounted, then removes the data.
cleanup() {
    mountpoint -q "$work/mnt" 2>/dev/null && fusermount3 -u "$work/mnt"
    rm -rf "$work"
}
trap cleanup EXIT
commands=(unpack sheet export)
if [ -e /dev/fuse ] && command -v fusermount3 >/dev/null; then
    commands+=(mount)
else
    echo "mount: not measured (no /dev/fuse or fusermount3)"
fi
sizes=(10000 40000)
for n in "${sizes[@]}"; do
    "$build/bench_export" --write-many "$work/m$n.shp" "$n"
done

source "$(dirname "$0")/pairs.bash"

# Microseconds of one run of the command on the level of n images, into a fresh output.
runtime() {
    local command=$1 n=$2
    rm -rf "$work/out" "$work/out.png" "$work"/out-*.png
    local words
    case $command in
        unpack) words=(unpack -d "$work/out" "$work/m$n.shp") ;;
        sheet) words=(sheet -o "$work/out.png" "$work/m$n.shp") ;;
        export) words=(export -d "$work/out" "$work/m$n.shp") ;;
        mount) mountlisting "$n"; return ;;
    esac
    elapsed "$pixtool" "${words[@]}"
}

# The mount's listing: ls -lR of a fresh mount of the level, the daemon on the same core.
mountlisting() {
    local n=$1
    mkdir -p "$work/mnt"
    taskset -c "$core" "$pixtool" mount "$work/m$n.shp" "$work/mnt"
    local start=$EPOCHREALTIME
    taskset -c "$core" ls -lR "$work/mnt" >/dev/null
    local end=$EPOCHREALTIME
    fusermount3 -u "$work/mnt"
    echo $(((${end/./} - ${start/./})))
}

status=0
printf 'core %s, %s runs of each size\n' "$core" "$runs"
printf '%-8s %12s %12s %8s\n' command "10,000 ms" "40,000 ms" ratio
for command in "${commands[@]}"; do
    : >"$work/t10000"
    : >"$work/t40000"
    for ((r = 0; r < runs; r++)); do
        for n in "${sizes[@]}"; do
            runtime "$command" "$n" >>"$work/t$n"
        done
    done
    small=$(median <"$work/t10000")
    large=$(median <"$work/t40000")
    ratio=$(awk -v a="$large" -v b="$small" 'BEGIN { printf "%.2f", a / b }')
    printf '%-8s %12.0f %12.0f %8s\n' "$command" "$((small / 1000))" "$((large / 1000))" "$ratio"
    awk -v r="$ratio" 'BEGIN { exit !(r <= 4.5) }' || { echo "$command: $ratio > 4.5" >&2; status=1; }
done
exit $status
