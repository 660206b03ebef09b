#!/usr/bin/env bash
# pixtool thumbnail as a whole process, pinned to one core, on every data file of the sample
# tree and on the round-trip benchmark's BIGF (20 SHP containers of 100 images of 128 x 128,
# each packed as a 10 FB stream; bench_roundtrip --write-dataset writes it). The peer of each
# file is pixtool png of the image the thumbnail draws first (the same chain entered, the same
# image decoded and written), run alternately with it; the figures are medians of the runs:
# the thumbnail's time, the peer's, and the median of the pair ratios. A file manager wants a
# thumbnail within 100 ms.
# Usage: bench/thumbnail.sh BUILD_DIR [RUNS [CORE]]   (defaults: 11 runs, core 1)
set -euo pipefail
build=$(cd "$1" && pwd)
runs=${2:-11}
core=${3:-1}
pixtool=${PIXTOOL:-$build/pixtool}
command -v taskset >/dev/null || { echo "taskset is missing" >&2; exit 1; }
tmp=${BENCH_TMP:-/dev/shm}
[ -d "$tmp" ] && [ -w "$tmp" ] || tmp=${TMPDIR:-/tmp}
work=$(mktemp -d -p "$tmp")
trap 'rm -rf "$work"' EXIT
"$pixtool" samples "$work/samples" >/dev/null
"$build/bench_roundtrip" --write-dataset "$work" >/dev/null

# The item words of the first image in list order, depth first, as the thumbnail finds it:
# firstimage PATH [ITEM ...]; prints one word a line, nothing when there is none.
firstimage() {
    local name tag flags kind rest
    while IFS=$'\t' read -r name tag flags kind rest; do
        if [ "$kind" != 0 ]; then
            printf '%s\n' "${@:2}" "$name"
            return 0
        fi
        if [[ $flags == *o* ]] && firstimage "$@" "$name"; then return 0; fi
    done < <("$pixtool" list "$@" 2>/dev/null)
    return 1
}

# Microseconds of one run of the command, its output thrown away.
elapsed() {
    local start=$EPOCHREALTIME
    taskset -c "$core" "$@" >/dev/null 2>&1 || true
    local end=$EPOCHREALTIME
    echo $(((${end/./} - ${start/./})))
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ms() { printf '%s\n' "$@" | median | awk '{ printf "%.1f", $1 / 1000 }'; }

printf 'core %s, %s runs a pair; times in ms, medians\n' "$core" "$runs"
printf '%-24s %10s %10s %8s\n' file thumbnail "png peer" ratio
files=$(cd "$work/samples" && find . -type f ! -name '*.PAL' | sed 's|^\./||' | sort)
for file in $files mod.big; do
    path=$work/samples/$file
    [ "$file" = mod.big ] && path=$work/mod.big
    mapfile -t items < <(firstimage "$path" || true)
    own=() peer=() ratios=()
    for ((i = 0; i < runs; i++)); do
        if ((i % 2)) && ((${#items[@]})); then
            p=$(elapsed "$pixtool" png -o "$work/peer.png" "$path" "${items[@]}")
            t=$(elapsed "$pixtool" thumbnail "$path" "$work/thumb.png")
        else
            t=$(elapsed "$pixtool" thumbnail "$path" "$work/thumb.png")
            ((${#items[@]})) && p=$(elapsed "$pixtool" png -o "$work/peer.png" "$path" "${items[@]}")
        fi
        own+=("$t")
        if ((${#items[@]})); then
            peer+=("$p")
            ratios+=("$(awk -v o="$t" -v q="$p" 'BEGIN { print o / q }')")
        fi
    done
    if ((${#items[@]})); then
        printf '%-24s %10s %10s %8.2f\n' "$file" "$(ms "${own[@]}")" "$(ms "${peer[@]}")" \
            "$(printf '%s\n' "${ratios[@]}" | median)"
    else
        printf '%-24s %10s %10s %8s\n' "$file" "$(ms "${own[@]}")" "(no image)" "-"
    fi
done
