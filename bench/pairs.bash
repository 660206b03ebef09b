# Helpers of the whole-process pair scripts (sourced): timing one pinned run, and the median
# and spread of a run's figures.

# Microseconds of one run of the command pinned to $core, its output thrown away (or its
# standard output written to the file that $into names, when set).
elapsed() {
    local start=$EPOCHREALTIME
    taskset -c "$core" "$@" >"${into:-/dev/null}" 2>/dev/null
    local end=$EPOCHREALTIME
    echo $(((${end/./} - ${start/./})))
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# The median of microsecond values, in milliseconds.
ms() { printf '%s\n' "$@" | median | awk '{ printf "%.1f", $1 / 1000 }'; }
ratio() { awk -v o="$1" -v q="$2" 'BEGIN { print o / q }'; }
# The median of the values, with the lowest and highest: "1.02 (0.97-1.10)".
spread() {
    local m low high
    m=$(printf '%s\n' "$@" | median)
    low=$(printf '%s\n' "$@" | sort -g | head -1)
    high=$(printf '%s\n' "$@" | sort -g | tail -1)
    printf '%.2f (%.2f-%.2f)' "$m" "$low" "$high"
}
# Whether the median of the values is above limit.
above() {
    local limit=$1 m
    shift
    m=$(printf '%s\n' "$@" | median)
    awk -v r="$m" -v l="$limit" 'BEGIN { exit !(r > l) }'
}
