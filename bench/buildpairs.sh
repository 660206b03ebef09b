#!/usr/bin/env bash
# This build's pixtool against another build's on the whole-process commands of the performance
# figures, in the same run: each command runs with both pixtools in turn, pinned to one core,
# and the figure is the median of the pair ratios (this build's time over the other's) with the
# lowest and highest. Files on tmpfs (BENCH_TMP names another folder).
#   the process's start (--version)
#   cat of the 16 MB text-like and image-like sets packed as 10 FB, 30 FB and 46 FB, to /dev/null
#   unpack -d, pack, replace and export --tree -j 1 of the round-trip BIGF, sheet of its SHP,
#   thumbnail of the BIGF, png of one of its images, list of a folder of 2,998 data files and
#   the viewer's start on it (pixtool play of a script with no events)
#   png of a 4096 x 4096 32-bit image; unpack -d, sheet -o and export -d of an SHP of 10,000
#   images of 16 x 16 (bench_export --write-many)
#   with PIXSCOPE_REALSETS naming the folder of bench/realsets.sh: cat of the real text and
#   real sprites packed as 10 FB, 30 FB and 46 FB, to /dev/null and to a file on the disk (in
#   BUILD_DIR)
# After the pairs of a command, one run of each pixtool gives its peak memory (/usr/bin/time's
# %M less that of a run of --version or, where that is no option, --help).
# Usage: bench/buildpairs.sh BUILD_DIR OTHER_PIXTOOL [RUNS [CORE]]   (defaults: 11 runs, core 1)
set -euo pipefail
build=$(cd "$1" && pwd)
other=$2
runs=${3:-11}
core=${4:-1}
pixtool=$build/pixtool
command -v taskset >/dev/null || { echo "taskset is missing" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing (scripts/deps installs it)" >&2; exit 1; }
tmp=${BENCH_TMP:-/dev/shm}
[ -d "$tmp" ] && [ -w "$tmp" ] || tmp=${TMPDIR:-/tmp}
work=$(mktemp -d -p "$tmp")
disk=$(mktemp -d -p "$build")
trap 'rm -rf "$work" "$disk"' EXIT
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
"$build/bench_export" --write-large "$work/large.shp"
"$build/bench_export" --write-many "$work/many.shp" 10000
sets=(textlike imagelike)
if [ -n "${PIXSCOPE_REALSETS:-}" ]; then
    for set in realtext realsprites; do
        cp "$PIXSCOPE_REALSETS/$set" "$work/$set"
        for kind in 10fb 30fb 46fb; do
            "$pixtool" "pack$kind" "$work/$set" "$work/$set.$kind"
        done
    done
    sets+=(realtext realsprites)
fi
archive=$work/mod.big
"$pixtool" png -o "$work/new.png" "$archive" car07.shp i005
"$pixtool" unpack -d "$work/unpacked" "$archive"
echo "# no events" >"$work/none.txt"

# Each case: a name, then the words after pixtool; OUT in them is a path made afresh per run.
# The first is the process's start alone, which every other case pays too.
# Words that start with ">" write their standard output to a file on the disk.
cases=("start (--version)|--version")
for set in "${sets[@]}"; do
    for kind in 10fb 30fb 46fb; do
        cases+=("cat $set.$kind|cat $work/$set.$kind")
        [[ $set == real* ]] && cases+=("cat $set.$kind to disk|>cat $work/$set.$kind")
    done
done
cases+=(
    "unpack -d|unpack -d OUT $archive"
    "pack|pack $work/unpacked OUT"
    "replace|replace $archive car07.shp i005 --with $work/new.png -o OUT"
    "export --tree -j 1|export --tree -j 1 -d OUT $archive"
    "sheet|sheet -o OUT $work/car07.shp"
    "thumbnail|thumbnail $archive OUT"
    "png|png -o OUT $archive car07.shp i005"
    "list 2,998 files|list $work/folder"
    "viewer start 2,998|play $work/none.txt $work/folder"
    "png 4096x4096|png -o OUT $work/large.shp big"
    "unpack -d 10,000|unpack -d OUT $work/many.shp"
    "sheet -o 10,000|sheet -o OUT $work/many.shp"
    "export -d 10,000|export -d OUT $work/many.shp"
)
# The command line of tool with the case's words: OUT a path made afresh (removed here), and
# into (see elapsed) the file on the disk for ">" words.
line=()
commandline() {
    local tool=$1 words=$2
    rm -rf "$work/out" "$disk/out"
    into=
    [[ $words == ">"* ]] && into=$disk/out words=${words#>}
    # The words hold no blanks of their own but the separators.
    # shellcheck disable=SC2206
    line=("$tool" ${words//OUT/$work/out})
}
# One timed run of tool with the case's words.
timed() {
    commandline "$1" "$2"
    elapsed "${line[@]}"
}
# Peak resident kilobytes of one run of tool with the case's words.
peak() {
    commandline "$1" "$2"
    { taskset -c "$core" /usr/bin/time -f %M "${line[@]}" 2>&1 >"${into:-/dev/null}" || true; } |
        tail -1
}
# The peak of a run that does no work: --version, or --help where that is no option.
idlepeak() {
    local idle=--version
    "$1" --version >/dev/null 2>&1 || idle=--help
    { taskset -c "$core" /usr/bin/time -f %M "$1" $idle 2>&1 >/dev/null || true; } | tail -1
}
mineidle=$(idlepeak "$pixtool") otheridle=$(idlepeak "$other")

printf 'core %s, %s runs a pair, load average %s, against %s; idle peaks %s / %s KB\n' \
    "$core" "$runs" "$(cut -d' ' -f1-3 /proc/loadavg)" "$other" "$mineidle" "$otheridle"
# Whether tool runs the case's words to exit status 0 (a build without the command, or one that
# refuses this build's files, has no figure to compare).
works() {
    commandline "$1" "$2"
    "${line[@]}" >"${into:-/dev/null}" 2>/dev/null
}
for c in "${cases[@]}"; do
    name=${c%%|*} words=${c#*|}
    if ! works "$pixtool" "$words" || ! works "$other" "$words"; then
        printf '%-30s no figure: a build does not run it to exit status 0\n' "$name"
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
    a=$(peak "$pixtool" "$words") b=$(peak "$other" "$words")
    printf '%-30s %9s ms  other %9s ms  ratio %s  peak %s / %s MB\n' "$name" \
        "$(ms "${mine[@]}")" "$(ms "${theirs[@]}")" "$(spread "${ratios[@]}")" \
        "$(awk -v k=$((a - mineidle)) 'BEGIN { printf "%.1f", k / 1024 }')" \
        "$(awk -v k=$((b - otheridle)) 'BEGIN { printf "%.1f", k / 1024 }')"
done
