#!/usr/bin/env bash
# pixtool mount as whole processes beside its peers, and beside fuse-zip and archivemount
# mounting a zip of the same unpacked folder, all in one run, the daemon and the commands
# pinned to one core (bench_mount --write-dataset writes the data):
#   cat of a 16 MB item of a 10 FB stream, first time   against pixtool cat of it   (limit 1.5)
#   the same cat again (cached)                         against cat from tmpfs      (limit 1.5)
#   ls -lR of a level of 2,998 images 128 x 128, cold   against export -d onto tmpfs (limit 1.2)
#   the same ls -lR again (warm)                        against ls -lR of that export (limit 2)
# and the daemon's peak memory (VmHWM) after the cold ls -lR and the cat, with the cache bound
# at its default and at 16M. Every figure is the median of the runs' ratios (own time over the
# peer's), a fresh mount each run. The runs of a pair alternate.
# Usage: bench/mount.sh BUILD_DIR [RUNS [CORE]]   (defaults: 5 runs, core 1)
set -euo pipefail
build=$(cd "$1" && pwd)
runs=${2:-5}
core=${3:-1}
pixtool=$build/pixtool
[ -e /dev/fuse ] || { echo "no /dev/fuse: nothing to measure" >&2; exit 1; }
for p in taskset fusermount3 fuse-zip archivemount zip; do
    command -v "$p" >/dev/null || { echo "$p is missing (scripts/deps installs it)" >&2; exit 1; }
done
tmp=${BENCH_TMP:-/dev/shm}
[ -d "$tmp" ] && [ -w "$tmp" ] || tmp=${TMPDIR:-/tmp}
work=$(mktemp -d -p "$tmp")
daemon=""
# Unmounts what this script mounted and ends only the daemon it started.
cleanup() {
    for m in "$work"/mnt*; do
        [ -d "$m" ] && mountpoint -q "$m" && { fusermount3 -u "$m" 2>/dev/null || fusermount3 -uz "$m"; }
    done
    [ -n "$daemon" ] && kill "$daemon" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
"$build/bench_mount" --write-dataset "$work"
"$pixtool" unpack -d "$work/level" "$work/level.shp"
"$pixtool" unpack -d "$work/big" "$work/big.big"
(cd "$work/level" && zip -qr "$work/level.zip" . -x pixscope-manifest.json -x '.stored/*')
(cd "$work/big" && zip -qr "$work/big.zip" big)

us() { # microseconds of one run of the command, pinned, its output thrown away
    local start=$EPOCHREALTIME
    taskset -c "$core" "$@" >/dev/null 2>&1
    local end=$EPOCHREALTIME
    echo $(((${end/./} - ${start/./})))
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { print a / b }'; }
lsr() { ls -lR "$1"; }
export -f lsr

# Mounts with the named file system, in the foreground in the background, so that its id is
# known; waits until the mount is there.
startmount() { # kind source point [options]
    local kind=$1 source=$2 point=$3
    shift 3
    mkdir -p "$point"
    case $kind in
        pixtool) taskset -c "$core" "$pixtool" mount -f "$@" "$source" "$point" 2>/dev/null & ;;
        fuse-zip) taskset -c "$core" fuse-zip -f -r "$source" "$point" 2>/dev/null & ;;
        archivemount) taskset -c "$core" archivemount -f -o readonly "$source" "$point" 2>/dev/null & ;;
    esac
    daemon=$!
    for ((w = 0; w < 500; w++)); do mountpoint -q "$point" && return 0; sleep 0.01; done
    echo "$kind did not mount $source" >&2
    exit 1
}
stopmount() {
    fusermount3 -u "$1"
    wait "$daemon" 2>/dev/null || true
    daemon=""
}
peak() { awk '/VmHWM/ { print $2 }' "/proc/$daemon/status"; }

declare -A t # t[name] = space-separated times (us)
add() { t[$1]="${t[$1]:-} $2"; }
for ((i = 0; i < runs; i++)); do
    for kind in pixtool fuse-zip archivemount; do
        case $kind in
            pixtool) level=$work/level.shp big=$work/big.big ;;
            *) level=$work/level.zip big=$work/big.zip ;;
        esac
        startmount "$kind" "$level" "$work/mnt"
        add "$kind.lscold" "$(us bash -c 'lsr "$0"' "$work/mnt")"
        add "$kind.lswarm" "$(us bash -c 'lsr "$0"' "$work/mnt")"
        [ "$kind" = pixtool ] && add pixtool.peaklevel "$(peak)"
        stopmount "$work/mnt"
        startmount "$kind" "$big" "$work/mnt"
        add "$kind.catcold" "$(us cat "$work/mnt/big")"
        add "$kind.catwarm" "$(us cat "$work/mnt/big")"
        [ "$kind" = pixtool ] && add pixtool.peakbig "$(peak)"
        stopmount "$work/mnt"
    done
    startmount pixtool "$work/level.shp" "$work/mnt" -o cache=16M
    us bash -c 'lsr "$0"' "$work/mnt" >/dev/null
    add pixtool.peaksmall "$(peak)"
    stopmount "$work/mnt"
    rm -rf "$work/export"
    add export "$(us "$pixtool" export -d "$work/export" "$work/level.shp")"
    add lsexport "$(us bash -c 'lsr "$0"' "$work/export")"
    add pixtoolcat "$(us "$pixtool" cat "$work/big.big" big)"
    add tmpfscat "$(us cat "$work/big.raw")"
done

med() { printf '%s\n' ${t[$1]} | median; }
ms() { awk -v v="$(med "$1")" 'BEGIN { printf "%.1f", v / 1000 }'; }
# The median of the runs' ratios of two series.
pairs() {
    local a=(${t[$1]}) b=(${t[$2]})
    for ((k = 0; k < ${#a[@]}; k++)); do ratio "${a[k]}" "${b[k]}"; done | median
}
printf 'core %s, %s runs; peers: export -d %s ms, ls -lR of it %s ms, pixtool cat %s ms, cat from tmpfs %s ms\n' \
    "$core" "$runs" "$(ms export)" "$(ms lsexport)" "$(ms pixtoolcat)" "$(ms tmpfscat)"
printf '%-13s %21s %21s %21s %21s\n' "" "ls -lR cold / export" "ls -lR warm / ls -lR" \
    "cat cold / pixtool cat" "cat warm / tmpfs cat"
for kind in pixtool fuse-zip archivemount; do
    printf '%-13s %12s ms %5.2f %12s ms %5.2f %12s ms %5.2f %12s ms %5.2f\n' "$kind" \
        "$(ms "$kind.lscold")" "$(pairs "$kind.lscold" export)" \
        "$(ms "$kind.lswarm")" "$(pairs "$kind.lswarm" lsexport)" \
        "$(ms "$kind.catcold")" "$(pairs "$kind.catcold" pixtoolcat)" \
        "$(ms "$kind.catwarm")" "$(pairs "$kind.catwarm" tmpfscat)"
done
printf 'limits for pixtool: 1.2, 2, 1.5, 1.5\n'
printf 'pixtool mount peak memory (VmHWM): level %s kB, 16 MB item %s kB, level with cache=16M %s kB\n' \
    "$(med pixtool.peaklevel)" "$(med pixtool.peakbig)" "$(med pixtool.peaksmall)"
printf 'level.shp %s bytes, level.zip %s bytes\n' "$(stat -c %s "$work/level.shp")" \
    "$(stat -c %s "$work/level.zip")"
