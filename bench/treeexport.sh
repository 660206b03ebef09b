#!/usr/bin/env bash
# pixtool export --tree as a whole process: -j 1 pinned to one core against -j N pinned to N
# cores (the first of them the same core), for N = 2, 4 and as many cores as the machine has up
# to 8, on three data sets: the sample tree (pixtool samples), 2,000 images of 128 x 128 in
# 20 SHP containers (bench_export --write-tree) and the round-trip benchmark's BIGF, the same
# images in 20 10 FB-packed SHPs in one file (bench_roundtrip --write-dataset). The runs of a
# pair alternate; the figure is the median of the pair speed-ups (the -j 1 time over the -j N
# time), with the lowest and highest. The speed-up on N cores must reach 0.5 x N on the SHP set
# and 0.85 x N on the BIGF; the script exits 1 when one does not. Every -j N run is checked to
# write the same lines and files as -j 1.
# Usage: bench/treeexport.sh BUILD_DIR [RUNS [FIRST_CORE]]   (defaults: 7 runs, core 1);
# BENCH_TMP names the folder for the data sets and the output (default /dev/shm); BENCH_CORES
# caps the cores used from FIRST_CORE on (on a shared machine, the ones given to this run);
# PIXTOOL names another build's pixtool to measure on the same sets.
set -euo pipefail
build=$(cd "$1" && pwd)
runs=${2:-7}
first=${3:-1}
pixtool=${PIXTOOL:-$build/pixtool} # PIXTOOL=path measures another build on the same sets
command -v taskset >/dev/null || { echo "taskset is missing" >&2; exit 1; }
cores=$(nproc)
most=$((cores - first < 8 ? cores - first : 8))
[ -n "${BENCH_CORES:-}" ] && [ "$BENCH_CORES" -lt "$most" ] && most=$BENCH_CORES
[ "$most" -ge 2 ] || { echo "fewer than 2 cores from core $first" >&2; exit 1; }

# The files go to memory (tmpfs) where the machine has it, so that the figures are the
# program's and not the disk journal's.
tmp=${BENCH_TMP:-/dev/shm}
[ -d "$tmp" ] && [ -w "$tmp" ] || tmp=${TMPDIR:-/tmp}
work=$(mktemp -d -p "$tmp")
trap 'rm -rf "$work"' EXIT
"$pixtool" samples "$work/samples" >/dev/null
mkdir "$work/shp" "$work/bigf"
"$build/bench_export" --write-tree "$work/shp"
"$build/bench_roundtrip" --write-dataset "$work/bigf" >/dev/null
rm "$work/bigf/car07.shp"

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Microseconds of one export of the set on the cores, into a fresh folder.
elapsed() {
    local set=$1 threads=$2 cpus=$3
    rm -rf "$work/out"
    local start=$EPOCHREALTIME
    taskset -c "$cpus" "$pixtool" export --tree -j "$threads" -d "$work/out" "$work/$set" \
        >"$work/lines" 2>/dev/null
    local end=$EPOCHREALTIME
    echo $(((${end/./} - ${start/./})))
}

counts=(2)
[ "$most" -ge 4 ] && counts+=(4)
[ "$most" -gt 4 ] && counts+=("$most")
status=0
printf 'cores %s-%s of %s, %s runs a pair, load average %s\n' "$first" $((first + most - 1)) \
    "$cores" "$runs" "$(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-8s %3s %10s %10s %20s %8s\n' set N "-j 1 ms" "-j N ms" "speed-up (range)" "need"
for set in samples shp bigf; do
    rm -rf "$work/one"
    taskset -c "$first" "$pixtool" export --tree -j 1 -d "$work/one" "$work/$set" \
        >"$work/one.lines" 2>/dev/null || true
    for n in "${counts[@]}"; do
        cpus=$first-$((first + n - 1))
        elapsed "$set" "$n" "$cpus" >/dev/null
        sed "s|$work/out|$work/one|" "$work/lines" | cmp -s - "$work/one.lines" ||
            { echo "-j $n printed other lines than -j 1 on $set" >&2; exit 1; }
        diff -r -q "$work/out" "$work/one" >/dev/null ||
            { echo "-j $n wrote other files than -j 1 on $set" >&2; exit 1; }
        ones=() manys=() ratios=()
        for _ in $(seq "$runs"); do
            a=$(elapsed "$set" 1 "$first")
            b=$(elapsed "$set" "$n" "$cpus")
            ones+=("$a") manys+=("$b")
            ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.3f", a / b }')")
        done
        one=$(printf '%s\n' "${ones[@]}" | median)
        many=$(printf '%s\n' "${manys[@]}" | median)
        speedup=$(printf '%s\n' "${ratios[@]}" | median)
        low=$(printf '%s\n' "${ratios[@]}" | sort -g | head -1)
        high=$(printf '%s\n' "${ratios[@]}" | sort -g | tail -1)
        share=$([ "$set" = bigf ] && echo 0.85 || echo 0.5)
        need=$(awk -v n="$n" -v s="$share" 'BEGIN { printf "%.2f", s * n }')
        [ "$set" = samples ] && need=-
        printf '%-8s %3s %10.1f %10.1f %20s %8s\n' "$set" "$n" "$(awk -v t="$one" 'BEGIN { print t / 1000 }')" \
            "$(awk -v t="$many" 'BEGIN { print t / 1000 }')" \
            "$(printf '%.2f (%.2f-%.2f)' "$speedup" "$low" "$high")" "$need"
        if [ "$need" != - ] && awk -v s="$speedup" -v r="$need" 'BEGIN { exit !(s < r) }'; then
            echo "speed-up on $n cores below $need" >&2
            status=1
        fi
    done
done
exit $status
