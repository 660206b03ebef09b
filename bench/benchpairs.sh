#!/usr/bin/env bash
# One Google Benchmark program of this build against the same program of another build, in the
# same run: the two programs run in turn on one core (the first of a round alternating), each
# once over every benchmark of the filter, ROUNDS times. Each benchmark's figure is the median
# of the rounds' ratios of its real time (this build's over the other's, below 1 is faster),
# with the lowest and highest. A benchmark that only one build has is named, with no figure.
# The programs find their data as they do alone (PIXSCOPE_REALSETS is passed on), and a
# program that runs another pixtool runs the one built beside it.
# Usage: bench/benchpairs.sh BUILD_DIR OTHER_BUILD_DIR PROGRAM [FILTER [ROUNDS [CORE]]]
#        [-- PROGRAM_ARGUMENTS...]   (defaults: every benchmark, 5 rounds, core 1)
# e.g.   bench/benchpairs.sh build ../old/build bench_browse . 5 8
set -euo pipefail
build=$(cd "$1" && pwd)
other=$(cd "$2" && pwd)
program=$3
shift 3
positional=()
while (($#)) && [ "$1" != "--" ]; do
    positional+=("$1")
    shift
done
(($#)) && shift
extra=("$@")
filter=${positional[0]:-.}
rounds=${positional[1]:-5}
core=${positional[2]:-1}
command -v taskset >/dev/null || { echo "taskset is missing" >&2; exit 1; }
for dir in "$build" "$other"; do
    [ -x "$dir/$program" ] || { echo "$dir/$program is missing" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/pairs.bash"

# One run of the program of a build: a line "NAME NANOSECONDS" per benchmark that ran. The
# figures go to a file (JSON: the CSV writer stops at counters that differ between
# benchmarks), as a program may print a report of its own.
measure() {
    rm -f "$work/json"
    taskset -c "$core" "$1/$program" "${extra[@]}" --benchmark_filter="$filter" \
        --benchmark_out="$work/json" --benchmark_out_format=json >/dev/null 2>&1 || true
    [ -f "$work/json" ] || return 0
    awk '/^      "name": / { name = $0; sub(/^ *"name": "/, "", name); sub(/",$/, "", name) }
        /^      "run_type": "aggregate"/ { name = "" }
        /^      "real_time": / { time = $2 + 0 }
        /^      "time_unit": / && name != "" && time > 0 {
            unit = $2; gsub(/[",]/, "", unit)
            scale = unit == "s" ? 1e9 : unit == "ms" ? 1e6 : unit == "us" ? 1e3 : 1
            printf "%s %.6g\n", name, time * scale
            name = ""
        }' "$work/json"
}

printf 'core %s, %s rounds, load average %s, %s of %s against %s\n' "$core" "$rounds" \
    "$(cut -d' ' -f1-3 /proc/loadavg)" "$program" "$build" "$other"
for ((i = 0; i < rounds; i++)); do
    if ((i % 2)); then
        measure "$other" >"$work/other.$i"
        measure "$build" >"$work/mine.$i"
    else
        measure "$build" >"$work/mine.$i"
        measure "$other" >"$work/other.$i"
    fi
done

# The benchmarks in the order this build runs them, then those only the other has.
names=$(cat "$work"/mine.* "$work"/other.* | awk '!seen[$1]++ { print $1 }')
for name in $names; do
    mine=() theirs=() ratios=()
    for ((i = 0; i < rounds; i++)); do
        a=$(awk -v n="$name" '$1 == n { print $2 }' "$work/mine.$i")
        b=$(awk -v n="$name" '$1 == n { print $2 }' "$work/other.$i")
        [ -n "$a" ] && mine+=("$a")
        [ -n "$b" ] && theirs+=("$b")
        [ -n "$a" ] && [ -n "$b" ] && ratios+=("$(ratio "$a" "$b")")
    done
    if ((${#ratios[@]} == 0)); then
        printf '%-50s only in %s\n' "$name" "$( ((${#mine[@]})) && echo this build || echo the other)"
        continue
    fi
    printf '%-50s %10s us  other %10s us  ratio %s\n' "$name" \
        "$(printf '%s\n' "${mine[@]}" | median | awk '{ printf "%.1f", $1 / 1000 }')" \
        "$(printf '%s\n' "${theirs[@]}" | median | awk '{ printf "%.1f", $1 / 1000 }')" \
        "$(spread "${ratios[@]}")"
done
