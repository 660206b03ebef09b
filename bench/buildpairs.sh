#!/usr/bin/env bash
# This build's pixtool against another build's on the whole-process commands of the performance
# figures, in the same run: each command runs with both pixtools in turn, pinned to one core,
# and the figure is the median of the pair ratios (this build's time over the other's) with the
# lowest and highest. Files on tmpfs (BENCH_TMP names another folder).
#   cat of the 16 MB text-like and image-like sets packed as 10 FB, 30 FB and 46 FB, to /dev/null
#   unpack -d, pack, replace and export --tree -j 1 of the round-trip BIGF, sheet of its SHP,
#   thumbnail of the BIGF, png of one of its images, list of a folder of 2,998 data files and
#   the viewer's start on it (pixtool play of a script with no events)
# Usage: bench/buildpairs.sh BUILD_DIR OTHER_PIXTOOL [RUNS [CORE]]   (defaults: 11 runs, core 1)
set -euo pipefail
build=$(cd "$1" && pwd)
other=$2
runs=${3:-11}
core=${4:-1}
pixtool=$build/pixtool
command -v taskset >/dev/null || { echo "taskset is missing" >&2; exit 1; }
tmp=${BENCH_TMP:-/dev/shm}
[ -d "$tmp" ] && [ -w "$tmp" ] || tmp=${TMPDIR:-/tmp}
work=$(mktemp -d -p "$tmp")
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/pairs.bash"

"$build/bench_peers" --write-datasets "$work" >/dev/null
"$build/bench_roundtrip" --write-dataset "$work" >/dev/null
mkdir "$work/folder"
"$build/bench_scan" --write-folder "$work/folder" 2998
for set in textlike imagelike; do
    for kind in 10fb 30fb 46fb; do
        "$pixtool" "pack$kind" "$work/$set" "$work/$set.$kind"
    done
done
archive=$work/mod.big
"$pixtool" png -o "$work/new.png" "$archive" car07.shp i005
"$pixtool" unpack -d "$work/unpacked" "$archive"
echo "# no events" >"$work/none.txt"

# Each case: a name, then the words after pixtool; OUT in them is a path made afresh per run.
cases=(
    "cat textlike.10fb|cat $work/textlike.10fb"
    "cat textlike.30fb|cat $work/textlike.30fb"
    "cat textlike.46fb|cat $work/textlike.46fb"
    "cat imagelike.10fb|cat $work/imagelike.10fb"
    "cat imagelike.30fb|cat $work/imagelike.30fb"
    "cat imagelike.46fb|cat $work/imagelike.46fb"
    "unpack -d|unpack -d OUT $archive"
    "pack|pack $work/unpacked OUT"
    "replace|replace $archive car07.shp i005 --with $work/new.png -o OUT"
    "export --tree -j 1|export --tree -j 1 -d OUT $archive"
    "sheet|sheet -o OUT $work/car07.shp"
    "thumbnail|thumbnail $archive OUT"
    "png|png -o OUT $archive car07.shp i005"
    "list 2,998 files|list $work/folder"
    "viewer start 2,998|play $work/none.txt $work/folder"
)
# One timed run of tool with the case's words, OUT removed first.
timed() {
    local tool=$1 words=$2
    rm -rf "$work/out"
    # The words hold no blanks of their own but the separators.
    # shellcheck disable=SC2086
    elapsed "$tool" ${words//OUT/$work/out}
}

printf 'core %s, %s runs a pair, load average %s, against %s\n' "$core" "$runs" \
    "$(cut -d' ' -f1-3 /proc/loadavg)" "$other"
# Whether tool runs the case's words to exit status 0 (a build without the command, or one that
# refuses this build's files, has no figure to compare).
works() {
    rm -rf "$work/out"
    # shellcheck disable=SC2086
    "$1" ${2//OUT/$work/out} >/dev/null 2>&1
}
for c in "${cases[@]}"; do
    name=${c%%|*} words=${c#*|}
    if ! works "$pixtool" "$words" || ! works "$other" "$words"; then
        printf '%-22s no figure: a build does not run it to exit status 0\n' "$name"
        continue
    fi
    mine=() theirs=() ratios=()
    for ((i = 0; i < runs; i++)); do
        if ((i % 2)); then
            b=$(timed "$other" "$words")
            a=$(timed "$pixtool" "$words")
        else
            a=$(timed "$pixtool" "$words")
            b=$(timed "$other" "$words")
        fi
        mine+=("$a") theirs+=("$b") ratios+=("$(ratio "$a" "$b")")
    done
    printf '%-22s %9s ms  other %9s ms  ratio %s\n' "$name" "$(ms "${mine[@]}")" \
        "$(ms "${theirs[@]}")" "$(spread "${ratios[@]}")"
done
