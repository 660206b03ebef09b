#!/usr/bin/env bash
# pixtool cat as a whole process beside the peers' command-line decoders, on the 16 MB text-like
# and image-like data sets: 10 FB and 46 FB files against `lz4 -dc` of the lz4 -9 file, 30 FB
# against `libdeflate-gunzip -c` of the level-6 file, every one writing the same bytes to
# /dev/null. With PIXSCOPE_REALSETS naming the folder of bench/realsets.sh, the real text and
# real sprites follow, against the peers' usual files: `lz4 -dc` of lz4's default level for
# 10 FB and 46 FB, `zstd -dc` of the -3 file for 30 FB, each written both to /dev/null and to a
# file in the work folder (TMPDIR: on disk unless TMPDIR says otherwise). The two of a pair run
# alternately, pinned to one core; the figure is the median of the pair ratios (pixtool's time
# over the peer's). Peak memory is /usr/bin/time's %M less the same figure for a run that only
# prints pixtool's version, against the output size, the packed size and the limit output +
# packed + 10 % of the output.
# Usage: bench/wholeprocess.sh BUILD_DIR [RUNS [CORE]]   (defaults: 15 runs, core 1); BUILD_DIR
# gives bench_peers, which writes the data sets.
set -euo pipefail
build=$(cd "$1" && pwd)
runs=${2:-15}
core=${3:-1}
pixtool=${PIXTOOL:-$build/pixtool} # PIXTOOL=path measures another build against the same files
for tool in lz4 zstd libdeflate-gzip libdeflate-gunzip taskset; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/deps installs it)" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing (scripts/deps installs it)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench_peers" --write-datasets "$work"
sets=(textlike imagelike)
[ -n "${PIXSCOPE_REALSETS:-}" ] && sets+=(realtext realsprites)
for set in "${sets[@]}"; do
    for kind in 10fb 30fb 46fb; do
        "$pixtool" "pack$kind" "$work/$set" "$work/$set.$kind"
        cmp -s <("$pixtool" cat "$work/$set.$kind") "$work/$set" ||
            { echo "pixtool cat of $set.$kind is not the data set" >&2; exit 1; }
    done
    case $set in
    real*)
        lz4 -q -f "$work/$set" "$work/$set.lz4"
        zstd -q -3 -f "$work/$set" -o "$work/$set.zst"
        ;;
    *)
        lz4 -q -9 -f "$work/$set" "$work/$set.lz4"
        libdeflate-gzip -6 -c "$work/$set" >"$work/$set.gz"
        ;;
    esac
done

pin() { taskset -c "$core" "$@"; }

# Microseconds of one run of the command, its output written to $destination.
destination=/dev/null
elapsed() {
    local start=$EPOCHREALTIME
    pin "$@" >"$destination"
    local end=$EPOCHREALTIME
    echo $(((${end/./} - ${start/./})))
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Peak resident kilobytes of one run.
peak() { { pin /usr/bin/time -f %M "$@" 2>&1 >/dev/null || true; } | tail -1; }

printf 'core %s, %s runs a pair, transparent huge pages: %s\n' "$core" "$runs" \
    "$(cat /sys/kernel/mm/transparent_hugepage/enabled 2>/dev/null || echo unknown)"
# A build older than --version prints its help instead.
idle=--version
"$pixtool" --version >/dev/null 2>&1 || idle=--help
baseline=$(for _ in 1 2 3; do peak "$pixtool" $idle; done | median)
printf 'memory baseline: pixtool %s, %s KB\n' "$idle" "$baseline"
printf '%-11s %-5s %-9s %-18s %9s %9s %6s   %s\n' set kind output peer "own ms" "peer ms" ratio \
    "peak MB: own (limit) / peer, output and packed MB"
for set in "${sets[@]}"; do
    destinations=(/dev/null)
    [[ $set == real* ]] && destinations+=("$work/out")
    for kind in 10fb 46fb 30fb; do
        if [[ $set == real* && $kind == 30fb ]]; then
            peer=(zstd -dc "$work/$set.zst") peername="zstd -3"
        elif [[ $set == real* ]]; then
            peer=(lz4 -dc "$work/$set.lz4") peername="lz4"
        elif [ $kind = 30fb ]; then
            peer=(libdeflate-gunzip -c "$work/$set.gz") peername=libdeflate-gunzip
        else
            peer=(lz4 -dc "$work/$set.lz4") peername="lz4 -9"
        fi
        own=("$pixtool" cat "$work/$set.$kind")
        for destination in "${destinations[@]}"; do
            elapsed "${own[@]}" >/dev/null # warm the page cache for both
            elapsed "${peer[@]}" >/dev/null
            ratios=() owntimes=() peertimes=()
            for ((i = 0; i < runs; i++)); do
                if ((i % 2)); then
                    p=$(elapsed "${peer[@]}") o=$(elapsed "${own[@]}")
                else
                    o=$(elapsed "${own[@]}") p=$(elapsed "${peer[@]}")
                fi
                owntimes+=("$o") peertimes+=("$p")
                ratios+=("$(awk -v o="$o" -v p="$p" 'BEGIN { print o / p }')")
            done
            ownpeak=$(for _ in 1 2 3; do peak "${own[@]}"; done | median)
            peerpeak=$(for _ in 1 2 3; do peak "${peer[@]}"; done | median)
            output=$(stat -c %s "$work/$set")
            packed=$(stat -c %s "$work/$set.$kind")
            [ "$destination" = /dev/null ] && where=/dev/null || where=file
            awk -v set="$set" -v kind="$kind" -v where="$where" -v peer="$peername" \
                -v o="$(printf '%s\n' "${owntimes[@]}" | median)" \
                -v p="$(printf '%s\n' "${peertimes[@]}" | median)" \
                -v r="$(printf '%s\n' "${ratios[@]}" | median)" \
                -v lo="$(printf '%s\n' "${ratios[@]}" | sort -g | head -1)" \
                -v hi="$(printf '%s\n' "${ratios[@]}" | sort -g | tail -1)" \
                -v own="$ownpeak" -v base="$baseline" -v peerpeak="$peerpeak" \
                -v out="$output" -v packed="$packed" 'BEGIN {
                    mb = 1048576; used = (own - base) * 1024; limit = out + packed + out / 10
                    printf "%-11s %-5s %-9s %-18s %9.2f %9.2f %5.2fx   %.1f (%.1f, %s) / %.1f, %.1f and %.1f   (ratios %.2f-%.2f)\n",
                        set, kind, where, peer, o / 1000, p / 1000, r, used / mb, limit / mb,
                        used <= limit ? "within" : "OVER", peerpeak * 1024 / mb, out / mb,
                        packed / mb, lo, hi
                }'
        done
    done
done
