#!/usr/bin/env bash
# pixtool sheet as a whole process: the contact sheet of an SHP of 2998 images of 128 x 128
# beside the same for 20 images. The sheet is drawn one row of cells at a time, so its peak
# memory must not grow with the entries (only the container's own bytes do); its time grows
# with them. Figures: medians over the runs, pinned to one core, peak memory as
# /usr/bin/time's %M less the figure of `pixtool --version`.
# Usage: bench/sheetmemory.sh BUILD_DIR [RUNS [CORE]]   (defaults: 5 runs, core 1)
set -euo pipefail
build=$(cd "$1" && pwd)
runs=${2:-5}
core=${3:-1}
pixtool=$build/pixtool
[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing (scripts/deps installs it)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

le32() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))\\x$(printf %02x $(($1 >> 16 & 255)))\\x$(printf %02x $(($1 >> 24 & 255)))"; }

# An SHP of count 8-bit records of 128 x 128, each a stripe pattern of its own.
writeshp() {
    local count=$1 out=$2 record=$((16 + 128 * 128))
    local first=$((16 + 8 * count))
    {
        printf 'SHPX'; le32 $((first + count * record)); le32 "$count"; printf 'GIMX'
        for ((i = 0; i < count; i++)); do
            printf '%04d' $((i % 10000)); le32 $((first + i * record))
        done
        for ((i = 0; i < count; i++)); do
            printf '\x7b\x00\x00\x00\x80\x00\x80\x00\x00\x00\x00\x00\x00\x00\x00\x00'
            head -c 16384 /dev/zero | tr '\0' "\\$(printf %03o $((i % 200 + 32)))"
        done
    } >"$out"
}
writeshp 20 "$work/small.shp"
writeshp 2998 "$work/large.shp"

pin() { taskset -c "$core" "$@"; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
peak() { { pin /usr/bin/time -f %M "$@" 2>&1 >/dev/null || true; } | tail -1; }
elapsed() {
    local start=$EPOCHREALTIME
    pin "$@" >/dev/null
    local end=$EPOCHREALTIME
    echo $(((${end/./} - ${start/./})))
}

baseline=$(for _ in 1 2 3; do peak "$pixtool" --version; done | median)
printf 'core %s, %s runs, memory baseline %s KB\n' "$core" "$runs" "$baseline"
for set in small large; do
    sheet=("$pixtool" sheet -o "$work/$set.png" "$work/$set.shp")
    "${sheet[@]}" >/dev/null
    kb=$(for ((i = 0; i < runs; i++)); do peak "${sheet[@]}"; done | median)
    us=$(for ((i = 0; i < runs; i++)); do elapsed "${sheet[@]}"; done | median)
    eval "${set}kb=$((kb - baseline)) ${set}us=$us"
    printf '%-6s %5s entries: %8.1f ms, peak %6.1f MB above the baseline, container %5.1f MB\n' \
        "$set" "$("$pixtool" list "$work/$set.shp" | wc -l)" "$(awk -v u="$us" 'BEGIN { print u / 1000 }')" \
        "$(awk -v k="$((kb - baseline))" 'BEGIN { print k / 1024 }')" \
        "$(awk -v s="$(stat -c %s "$work/$set.shp")" 'BEGIN { print s / 1048576 }')"
done
awk -v a="$smallkb" -v b="$largekb" -v s="$smallus" -v l="$largeus" \
    'BEGIN { printf "2998 beside 20: memory %.2fx, time %.1fx (entries 149.9x)\n", b / a, l / s }'
