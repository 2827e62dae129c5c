#!/bin/sh
# cohoplan actions against one spawnrun process per action: on a synthetic
# basin of SIZE arcs (default 100000, cached in build/bench-cache), ACTIONS
# single-arc actions (default 1000, WINTER0_KL × 1.5 on the first arcs of
# the topology table) are evaluated alone by cohoplan actions on THREADS
# threads (default 2), and spawnrun is timed on the same tables SPAWNRUNS
# times (default 5); the script prints the CPU time (user + system) of
# cohoplan, of spawnrun per process and × ACTIONS, their ratio (the goal: at
# least 5), and, with BUDGET set, the time of the plan for that budget.
#
#   bench/actions.sh [SIZE]
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
size=${1:-100000}
actions=${ACTIONS:-1000}
threads=${THREADS:-2}
spawnruns=${SPAWNRUNS:-5}

scripts/build.sh >/dev/null
bin=$root/build
cache=$root/build/bench-cache
mkdir -p "$cache"
topology=$cache/actions_topology_$size.dbf
habitat=$cache/actions_habitat_$size.dbf
if [ ! -f "$habitat" ]; then
  "$bin/tools/basingen" -n "$size" -seed 1 -t "$topology" -g "$cache/actions_geo_$size.dbf"
  "$bin/reachcap/reachcap" -i "$cache/actions_geo_$size.dbf" \
    -p "$root/examples/habitat_params.dbf" -o "$habitat"
fi
"$bin/tools/dbfview" "$topology" |
  awk -F, -v n="$actions" 'NR == 1 { print "ACTION,ARC_ID,FIELD,FACTOR,VALUE,COST"; next }
    NR <= n + 1 { printf "a%d,%s,WINTER0_KL,1.5,,%d\n", NR - 1, $1, 1 + (NR * 37) % 100 }' \
    >"$cache/actions.csv"
"$bin/tools/dbfmake" -i "$cache/actions.csv" -o "$cache/actions.dbf"

# cpu COMMAND...: runs it; prints its user + system seconds.
cpu() {
  /usr/bin/time -f "%U %S %e" -o "$cache/actions_time.out" "$@" >/dev/null
  awk '{ printf "%.2f %.2f\n", $1 + $2, $3 }' "$cache/actions_time.out"
}

params="-p $root/examples/coho_params.dbf"
set -- $(cpu "$bin/cohoplan/cohoplan" actions -t "$topology" -i "$habitat" $params \
  -a "$cache/actions.dbf" -o "$cache/actions_out.dbf" -j "$threads")
plan_cpu=$1
plan_wall=$2
total=0
for k in $(seq "$spawnruns"); do
  set -- $(cpu "$bin/spawnrun/spawnrun" -t "$topology" -i "$habitat" $params \
    -o "$cache/actions_pop.dbf" -s "$cache/actions_cycles.dbf")
  total=$(awk -v a="$total" -v b="$1" 'BEGIN { print a + b }')
done
awk -v n="$actions" -v size="$size" -v c="$plan_cpu" -v w="$plan_wall" -v t="$total" \
  -v k="$spawnruns" -v j="$threads" 'BEGIN {
    per = t / k
    printf "%d arcs, %d actions alone on %d threads: cohoplan %.1f s CPU (%.1f s wall)\n", size, n, j, c, w
    printf "spawnrun %.3f s CPU per process, x %d = %.1f s: %.1fx less CPU\n", per, n, per * n, per * n / c
  }'
if [ -n "${BUDGET:-}" ]; then
  set -- $(cpu "$bin/cohoplan/cohoplan" actions -t "$topology" -i "$habitat" $params \
    -a "$cache/actions.dbf" -o "$cache/actions_out.dbf" -j "$threads" -B "$BUDGET" \
    -P "$cache/actions_plan.dbf")
  echo "plan for a budget of $BUDGET: $1 s CPU, $2 s wall"
fi
