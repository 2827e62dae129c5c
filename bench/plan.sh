#!/bin/sh
# cohoplan value against spawnrun on the same synthetic basins (cached in
# build/bench-cache, as bench/scale.sh makes them): for each size, the two
# programs run alternately ROUNDS times on the same tables, and the script
# prints each run's wall time and peak resident memory, then the medians
# and cohoplan's as a multiple of spawnrun's. The goals: at most 3x
# spawnrun's wall time and 2x its memory, and time linear in arcs.
#
#   bench/plan.sh [SIZE...]
#
# Sizes default to 100000 1000000 3000000 arcs; ROUNDS (default 3) in the
# environment. 27000000, a national network, takes about 6 GB of disk for
# its tables and cohoplan about 4 GB of memory.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
sizes=${*:-100000 1000000 3000000}
rounds=${ROUNDS:-3}

scripts/build.sh >/dev/null
bin=$root/build
cache=$root/build/bench-cache
mkdir -p "$cache"
pop_params="-p $root/examples/coho_params.dbf"

# measure NAME N COMMAND...: runs the command; prints and keeps "wall_s MB".
measure() {
  name=$1
  n=$2
  shift 2
  start=$(date +%s%N)
  /usr/bin/time -f "%M" -o "$cache/plan_time.out" "$@" >/dev/null 2>"$cache/plan_err.out"
  end=$(date +%s%N)
  awk -v name="$name" -v n="$n" -v a="$start" -v b="$end" -v k="$(tail -n 1 "$cache/plan_time.out")" \
    'BEGIN { printf "%-9s %9d %8.3f %9.1f\n", name, n, (b - a) / 1e9, k / 1024 }' |
    tee -a "$cache/plan_$name.runs"
}

# median FILE COLUMN: the median of a column of a runs file.
median() {
  awk -v c="$2" '{ print $c }' "$1" | sort -g | awk '{ v[NR] = $1 } END {
    print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}

printf "%-9s %9s %8s %9s\n" program arcs wall_s peak_MB
for n in $sizes; do
  dir=$cache/$n
  mkdir -p "$dir"
  if [ ! -f "$dir/geo.dbf" ] || [ ! -f "$dir/topo.dbf" ]; then
    "$bin/tools/basingen" -n "$n" -seed 42 -t "$dir/topo.dbf" -g "$dir/geo.dbf"
  fi
  if [ ! -f "$dir/hab.dbf" ]; then
    "$bin/reachcap/reachcap" -i "$dir/geo.dbf" -o "$dir/hab.dbf" -p "$root/examples/habitat_params.dbf"
  fi
  cat "$dir/topo.dbf" "$dir/hab.dbf" >/dev/null  # warm the page cache
  rm -f "$cache/plan_spawnrun.runs" "$cache/plan_cohoplan.runs"
  i=0
  while [ "$i" -lt "$rounds" ]; do
    measure spawnrun "$n" "$bin/spawnrun/spawnrun" -t "$dir/topo.dbf" -i "$dir/hab.dbf" \
      -o "$dir/pop.dbf" -s "$dir/cycles.dbf" $pop_params
    measure cohoplan "$n" "$bin/cohoplan/cohoplan" value -t "$dir/topo.dbf" -i "$dir/hab.dbf" \
      $pop_params -o "$dir/values.dbf" -s "$dir/value_summary.dbf"
    i=$((i + 1))
  done
  awk -v n="$n" -v sw="$(median "$cache/plan_spawnrun.runs" 3)" \
      -v sm="$(median "$cache/plan_spawnrun.runs" 4)" \
      -v cw="$(median "$cache/plan_cohoplan.runs" 3)" \
      -v cm="$(median "$cache/plan_cohoplan.runs" 4)" 'BEGIN {
    printf "median %9d: spawnrun %.3f s %.1f MB, cohoplan %.3f s %.1f MB (%.3f us/arc): wall x%.2f, memory x%.2f\n",
      n, sw, sm, cw, cm, cw * 1e6 / n, cw / sw, cm / sm
  }'
done
