#!/usr/bin/env bash
# Builds the real data sets of the stream benchmarks, from what a Debian system of this kind
# has installed, into DIR (nothing of them is checked in):
#   realtext     the first 16,777,215 bytes of the files under /usr/include, in sorted path
#                order (byte order of the paths);
#   realsprites  the PNG pictures of the pingus-data package (scripts/deps installs it), each
#                as an 8-bit record with its palette attached when it has at most 256 colours,
#                else as a 32-bit record, 100 to an SHP container, the containers concatenated
#                and cut at 16,777,215 bytes (BUILD_DIR/makerealsprites).
# Then PIXSCOPE_REALSETS=DIR makes bench_peers, bench_codecs, bench/todaypairs.sh and
# bench/wholeprocess.sh run on these two sets as well.
# Usage: bench/realsets.sh BUILD_DIR DIR
set -euo pipefail
build=$(cd "$1" && pwd)
out=$2
limit=16777215
mkdir -p "$out"
command -v dpkg-query >/dev/null && dpkg-query -W -f='${Status}' pingus-data 2>/dev/null |
    grep -q "install ok installed" ||
    { echo "pingus-data is missing (scripts/deps installs it)" >&2; exit 1; }

find /usr/include -type f -print0 | LC_ALL=C sort -z | xargs -0 cat 2>/dev/null | head -c $limit \
    >"$out/realtext.tmp" || true # head closes the pipe early on purpose
[ "$(stat -c %s "$out/realtext.tmp")" -eq $limit ] ||
    { echo "/usr/include holds less than $limit bytes" >&2; exit 1; }
mv "$out/realtext.tmp" "$out/realtext"

mapfile -t pictures < <(dpkg-query -L pingus-data | grep -E '\.png$' | LC_ALL=C sort)
"$build/makerealsprites" "$out/realsprites" "${pictures[@]}"
printf 'realtext: %s files under /usr/include; realsprites: %s pictures of pingus-data %s\n' \
    "$(find /usr/include -type f | wc -l)" "${#pictures[@]}" \
    "$(dpkg-query -W -f='${Version}' pingus-data)"
