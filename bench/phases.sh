#!/bin/sh
# The phases of reachcap and spawnrun on a synthetic basin (cached in
# build/bench-cache), beside the I/O floor of the same bytes, and the whole
# programs' wall time: bench/phase_bench's table, then reachcap and spawnrun
# run as the user runs them.
#
#   bench/phases.sh [ARCS [RUNS]]
#
# ARCS defaults to 1000000, RUNS to 5. Pin it to one core for one-core
# figures: taskset -c 2 bench/phases.sh
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
n=${1:-1000000}
runs=${2:-5}
scripts/build.sh phase_bench basingen reachcap spawnrun >/dev/null
bin=$root/build
dir=$bin/bench-cache/$n
mkdir -p "$dir"
if [ ! -f "$dir/geo.dbf" ] || [ ! -f "$dir/topo.dbf" ]; then
  "$bin/tools/basingen" -n "$n" -seed 42 -t "$dir/topo.dbf" -g "$dir/geo.dbf"
fi
"$bin/bench/phase_bench" "$dir" examples/habitat_params.dbf examples/coho_params.dbf "$runs"

# wall NAME COMMAND...: the median wall time of RUNS runs.
wall() {
  name=$1
  shift
  i=0
  while [ $i -lt "$runs" ]; do
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    echo $((end - start))
    i=$((i + 1))
  done | sort -n | awk -v name="$name" '{ t[NR] = $1 } END {
    printf "  %-28s %8.4f s  [%.4f - %.4f]\n", name, t[int((NR + 1) / 2)] / 1e9, t[1] / 1e9, t[NR] / 1e9
  }'
}
echo "whole programs, median [fastest - slowest]"
wall reachcap "$bin/reachcap/reachcap" -i "$dir/geo.dbf" -o "$dir/hab.dbf" \
  -p examples/habitat_params.dbf
wall spawnrun "$bin/spawnrun/spawnrun" -t "$dir/topo.dbf" -i "$dir/hab.dbf" -o "$dir/pop.dbf" \
  -s "$dir/cycles.dbf" -p examples/coho_params.dbf
