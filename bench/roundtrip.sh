#!/usr/bin/env bash
# pixtool unpack, pack and replace as whole processes beside their peers, on one BIGF archive of
# 20 SHP containers of 100 images of 128 x 128 (code 0x7B), each SHP packed as a 10 FB stream
# (bench_roundtrip --write-dataset writes it). The two of a pair run alternately, pinned to one
# core; every figure is the median of the pair ratios (own time over the peer's):
#   unpack -d of the archive          against export --tree -j 1 -d of it (limit 1.5)
#   pack of the unchanged folder      against the same export           (limit 0.5)
#   replace of one image with a PNG   against pack10fb of that SHP's unpacked bytes plus twice
#                                     cat of the whole archive           (limit 1.0)
# Where export has no --tree, the peer is the plain export of the archive, which also enters
# every level and writes every image.
# Usage: bench/roundtrip.sh BUILD_DIR [RUNS [CORE]]   (defaults: 9 runs, core 1)
set -euo pipefail
build=$(cd "$1" && pwd)
runs=${2:-9}
core=${3:-1}
pixtool=${PIXTOOL:-$build/pixtool}
command -v taskset >/dev/null || { echo "taskset is missing" >&2; exit 1; }

# The files go to memory (tmpfs) where the machine has it, so that the figures are the
# program's and not the disk journal's; BENCH_TMP names another folder.
tmp=${BENCH_TMP:-/dev/shm}
[ -d "$tmp" ] && [ -w "$tmp" ] || tmp=${TMPDIR:-/tmp}
work=$(mktemp -d -p "$tmp")
trap 'rm -rf "$work"' EXIT
"$build/bench_roundtrip" --write-dataset "$work"
archive=$work/mod.big
"$pixtool" png -o "$work/new.png" "$archive" car07.shp i005

export=("$pixtool" export -d "$work/export" "$archive")
peername="export -d"
if "$pixtool" export --help 2>/dev/null | grep -q -- '--tree'; then
    export=("$pixtool" export --tree -j 1 -d "$work/export" "$archive")
    peername="export --tree -j 1"
fi

source "$(dirname "$0")/pairs.bash"
fresh() { rm -rf "$work/export" "$work/unpacked"; }

# The folder pack reads, unpacked once; pack must give the archive back byte for byte.
"$pixtool" unpack -d "$work/folder" "$archive"
"$pixtool" pack "$work/folder" "$work/packed.big"
cmp -s "$work/packed.big" "$archive" || { echo "pack did not give the archive back" >&2; exit 1; }

unpack=() pack=() replace=() u=() p=() r=() e=() k=() c=()
for ((i = 0; i < runs; i++)); do
    fresh
    if ((i % 2)); then
        ex=$(elapsed "${export[@]}"); fresh; un=$(elapsed "$pixtool" unpack -d "$work/unpacked" "$archive")
    else
        un=$(elapsed "$pixtool" unpack -d "$work/unpacked" "$archive"); fresh; ex=$(elapsed "${export[@]}")
    fi
    pk=$(elapsed "$pixtool" pack "$work/folder" "$work/packed.big")
    rp=$(elapsed "$pixtool" replace "$archive" car07.shp i005 --with "$work/new.png" -o "$work/replaced.big")
    p10=$(elapsed "$pixtool" pack10fb "$work/car07.shp" "$work/car07.10fb")
    ct=$(elapsed "$pixtool" cat "$archive")
    u+=("$un") e+=("$ex") p+=("$pk") r+=("$rp") k+=("$p10") c+=("$ct")
    unpack+=("$(awk -v o="$un" -v q="$ex" 'BEGIN { print o / q }')")
    pack+=("$(awk -v o="$pk" -v q="$ex" 'BEGIN { print o / q }')")
    replace+=("$(awk -v o="$rp" -v a="$p10" -v b="$ct" 'BEGIN { print o / (a + 2 * b) }')")
done

report() { # name, own ms, peer and its ms, ratios..., limit
    local ratio; ratio=$(printf '%s\n' "${@:4:$runs}" | median)
    printf '%-8s %8s ms   peer %-44s ratio %.2f (limit %s)\n' "$1" "$2" "$3" "$ratio" "${*: -1}"
}
printf 'core %s, %s runs a pair, archive %s bytes, peer export: %s\n' "$core" "$runs" \
    "$(stat -c %s "$archive")" "$peername"
report unpack "$(ms "${u[@]}")" "$peername $(ms "${e[@]}") ms" "${unpack[@]}" 1.5
report pack "$(ms "${p[@]}")" "$peername $(ms "${e[@]}") ms" "${pack[@]}" 0.5
report replace "$(ms "${r[@]}")" "pack10fb $(ms "${k[@]}") ms + 2 x cat $(ms "${c[@]}") ms" \
    "${replace[@]}" 1.0
