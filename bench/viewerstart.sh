#!/usr/bin/env bash
# The viewer's start as a whole process beside pixtool list of the same folder: pixtool play of a
# script with no events (the viewer starts on the folder on the headless display, draws its
# first frame and closes) against pixtool list FOLDER, on folders of 30,000 and 2,998 data files
# (a BIGF header each, bench_scan --write-folder). The two of a pair run alternately on one core
# (taskset); every figure is the median of the pair ratios (the viewer's time over list's), with
# the lowest and highest. Limits: 1.2 on 30,000 files, 1.1 on 2,998; the script exits 1 above.
# Usage: bench/viewerstart.sh BUILD_DIR [RUNS [CORE]]   (defaults: 21 runs, core 1)
# BENCH_TMP names the folder for the data (default: a new folder in BUILD_DIR, on its disk);
# BEFORE names another build's pixtool, whose viewer start then runs in every round too.
set -euo pipefail
build=$(cd "$1" && pwd)
runs=${2:-21}
core=${3:-1}
pixtool=${PIXTOOL:-$build/pixtool}
command -v taskset >/dev/null || { echo "taskset is missing" >&2; exit 1; }
work=$(mktemp -d -p "${BENCH_TMP:-$build}")
trap 'rm -rf "$work"' EXIT
for n in 30000 2998; do
    mkdir "$work/$n"
    "$build/bench_scan" --write-folder "$work/$n" "$n"
done
echo "# no events: start, first frame, close" >"$work/none.txt"

source "$(dirname "$0")/pairs.bash"

printf 'core %s, %s runs a pair, load average %s, folders in %s (%s)\n' "$core" "$runs" \
    "$(cut -d' ' -f1-3 /proc/loadavg)" "$work" "$(df --output=fstype "$work" | tail -1)"
status=0
for n in 30000 2998; do
    folder=$work/$n
    limit=$([ "$n" = 30000 ] && echo 1.2 || echo 1.1)
    # pixtool play must reach the folder's first frame: a folder it refuses ends at once.
    "$pixtool" play "$work/none.txt" "$folder" >/dev/null 2>&1 ||
        { echo "pixtool play does not start on $folder" >&2; exit 1; }
    views=() lists=() ratios=() befores=()
    for ((i = 0; i < runs; i++)); do
        if ((i % 2)); then
            l=$(elapsed "$pixtool" list "$folder")
            v=$(elapsed "$pixtool" play "$work/none.txt" "$folder")
        else
            v=$(elapsed "$pixtool" play "$work/none.txt" "$folder")
            l=$(elapsed "$pixtool" list "$folder")
        fi
        if [ -n "${BEFORE:-}" ]; then
            b=$(elapsed "$BEFORE" play "$work/none.txt" "$folder")
            befores+=("$(ratio "$v" "$b")")
        fi
        views+=("$v") lists+=("$l") ratios+=("$(ratio "$v" "$l")")
    done
    printf '%6s files: viewer %7s ms, list %7s ms, ratio %s limit %s\n' "$n" "$(ms "${views[@]}")" \
        "$(ms "${lists[@]}")" "$(spread "${ratios[@]}")" "$limit"
    [ -n "${BEFORE:-}" ] && printf '%6s files: viewer against %s: %s\n' "$n" "$BEFORE" \
        "$(spread "${befores[@]}")"
    above "$limit" "${ratios[@]}" && status=1
done
exit $status
