#!/usr/bin/env bash
# Every figure of the performance section for this build against another build of an earlier
# commit, in one run: the pair scripts, each pinned to one of the cores given, the scripts of
# a core one after another and the cores at once. Each script's report goes to its own file in
# OUTDIR (NAME.txt):
#   buildpairs   whole-process commands of both pixtools (bench/buildpairs.sh), with the real
#                sets when PIXSCOPE_REALSETS names their folder
#   todaypairs   the decoders of both commits in one process (bench/todaypairs.sh)
#   encoders     bench_peers' packing of the three stream kinds (bench/benchpairs.sh)
#   viewerstart  the viewer's start and list beside the other build's (BEFORE)
#   treewrite    unpack and export --tree to disk beside the other build's (BEFORE)
#   browse, grid, screen, export, roundtrip, scan, codecs   the in-process programs
#   sheetmemory.mine, sheetmemory.other   the sheet's peak memory of each build
#   treeexport.mine, treeexport.other   export --tree's speed-up on two cores of each build,
#                when the first two cores given are neighbours (after the rest)
# Usage: bench/allpairs.sh BUILD_DIR OTHER_BUILD_DIR COMMIT OUTDIR CORE...
# e.g.   bench/allpairs.sh build ../old/build 57fb711 /tmp/pairs 0 1 8
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
other=$(cd "$2" && pwd)
commit=$3
out=$4
shift 4
(($#)) || { echo "name at least one core" >&2; exit 1; }
cores=("$@")
mkdir -p "$out"

# Each job: a name, then its command; CORE stands for the core of its lane.
jobs=(
    "buildpairs|$here/buildpairs.sh $build $other/pixtool 11 CORE"
    "viewerstart|env BEFORE=$other/pixtool $here/viewerstart.sh $build 11 CORE"
    "treewrite|env BEFORE=$other/pixtool $here/treewrite.sh $build 11 CORE"
    "todaypairs|$here/todaypairs.sh $build 21 CORE $commit"
    "browse|$here/benchpairs.sh $build $other bench_browse . 5 CORE"
    "export|$here/benchpairs.sh $build $other bench_export . 5 CORE"
    "encoders|$here/benchpairs.sh $build $other bench_peers encode/(10fb|30fb|46fb)/ 5 CORE"
    "grid|$here/benchpairs.sh $build $other bench_grid . 5 CORE"
    "roundtrip|$here/benchpairs.sh $build $other bench_roundtrip . 5 CORE"
    "screen|$here/benchpairs.sh $build $other bench_screen . 5 CORE"
    "scan|$here/benchpairs.sh $build $other bench_scan . 5 CORE"
    "codecs|$here/benchpairs.sh $build $other bench_codecs . 7 CORE"
    "sheetmemory.mine|$here/sheetmemory.sh $build 5 CORE"
    "sheetmemory.other|$here/sheetmemory.sh $other 5 CORE"
)

# The jobs of lane l (every n-th, from the l-th), one after another on its core.
lane() {
    local l=$1 core=${cores[$1]} n=${#cores[@]}
    for ((j = l; j < ${#jobs[@]}; j += n)); do
        local name=${jobs[$j]%%|*} words=${jobs[$j]#*|}
        # The words hold no blanks of their own but the separators.
        # shellcheck disable=SC2086
        ${words//CORE/$core} >"$out/$name.txt" 2>&1 || echo "(exit status $?)" >>"$out/$name.txt"
        echo "$(date -u +%H:%M:%S) core $core: $name done"
    done
}
for ((l = 0; l < ${#cores[@]}; l++)); do
    lane "$l" &
done
wait
if ((${#cores[@]} >= 2 && cores[1] == cores[0] + 1)); then
    BENCH_CORES=2 "$here/treeexport.sh" "$build" 7 "${cores[0]}" >"$out/treeexport.mine.txt" 2>&1 ||
        true
    PIXTOOL=$other/pixtool BENCH_CORES=2 "$here/treeexport.sh" "$build" 7 "${cores[0]}" \
        >"$out/treeexport.other.txt" 2>&1 || true
    echo "$(date -u +%H:%M:%S) cores ${cores[0]}-${cores[1]}: treeexport done"
fi
