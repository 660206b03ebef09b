# Shared by the desktop tests (sourced, not run): an install into a fresh prefix, and an Exec
# line run as a desktop or a thumbnail manager runs it. The sourcing script defines fail first.

# Makes a work folder (removed on exit) and installs the build into $work/prefix.
installprefix() {
    local build=$1 tool
    shift
    for tool in "$@"; do
        command -v "$tool" >/dev/null || fail "$tool is missing (scripts/deps installs it)"
    done
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    prefix=$work/prefix
    cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
        fail "cmake --install failed: $(cat "$work/install.log")"
}

# Sets the array `words` to the Exec line of the entry FILE split into words, each field code
# %X replaced by the value given as X=VALUE, as one word whatever blanks it holds. The lines
# tested here quote nothing, so a quote or backslash in one is an error of its own.
execwords() {
    local file=$1 line w pair value found
    shift
    line=$(sed -n 's/^Exec=//p' "$file")
    [ -n "$line" ] || fail "$file has no Exec line"
    case $line in *[\"\'\\\`\$]*) fail "$file: the Exec line quotes or escapes: $line" ;; esac
    local raw
    read -r -a raw <<<"$line"
    words=()
    for w in "${raw[@]}"; do
        if [[ $w == %? ]]; then
            found=""
            for pair in "$@"; do
                [ "${pair%%=*}" = "${w:1}" ] && { value=${pair#*=}; found=1; }
            done
            [ -n "$found" ] || fail "$file: the Exec line has the field code $w, not given here"
            words+=("$value")
        else
            [[ $w == *%* ]] && fail "$file: a field code inside the word $w"
            words+=("$w")
        fi
    done
}
