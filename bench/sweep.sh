#!/bin/bash
# Sweep benchmark: 200 one-at-a-time scenarios (the 24 population ones, then
# habitat ones, as cohosweep -a -H lists them) on a generated basin, run
#   1. as 200 reachcap + spawnrun processes, each given the scenario's
#      override table first after -p;
#   2. by cohosweep -x on one thread, and on two.
# Prints wall and CPU (user + sys) seconds of every repetition, the speed-ups,
# and the model's cost per arc per cycle: the CPU time of population-only
# scenarios (no capacities to recompute) beyond a baseline-only run, per
# scenario, arc and cycle.
#
#   bench/sweep.sh [ARCS [REPEATS]]      (default 100000 arcs, 3 repetitions)
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
arcs=${1:-100000}
repeats=${2:-3}
scripts/build.sh cohosweep reachcap spawnrun basingen dbfview dbfmake >/dev/null
bin=$root/build
examples=$root/examples
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

"$bin/tools/basingen" -n "$arcs" -seed 1 -t topo.dbf -g geo.dbf
# The design depends only on the parameter tables: list it on the small
# example basin and keep the first 200 scenarios (one row each).
"$bin/cohosweep/cohosweep" -t "$examples/topology.dbf" -g "$examples/geomorphology.dbf" \
  -c "$examples/habitat_params.dbf" -p "$examples/coho_params.dbf" \
  -a oat_sens.dbf -H -o oat_summary.dbf -w oat.dbf >/dev/null
header="SCENARIO:C:48,NAME:C:48,VALUE:F:20:13"
{ echo "$header"; "$bin/tools/dbfview" oat.dbf | sed 1d | head -n 200; } | "$bin/tools/dbfmake" -i - -o s200.dbf
{ echo "$header"; "$bin/tools/dbfview" oat.dbf | sed 1d | head -n 24; } | "$bin/tools/dbfmake" -i - -o s24.dbf
{ echo "$header"; } | "$bin/tools/dbfmake" -i - -o s0.dbf
mkdir ov
"$bin/tools/dbfview" s200.dbf | sed 1d | while IFS=, read -r scenario name value; do
  printf 'NAME:C:48,VALUE:F:20:13\n%s,%s\n' "$name" "$value" | "$bin/tools/dbfmake" -i - -o "ov/$scenario.dbf"
done
[ "$(ls ov | wc -l)" = 200 ] || { echo "expected 200 override tables" >&2; exit 1; }

processes() {
  for table in ov/*.dbf; do
    "$bin/reachcap/reachcap" -i geo.dbf -o hab.dbf -p "$table" "$examples/habitat_params.dbf"
    "$bin/spawnrun/spawnrun" -t topo.dbf -i hab.dbf -o pop.dbf -s cycles.dbf \
      -p "$table" "$examples/coho_params.dbf"
  done
}
sweep() {  # scenario table, threads
  "$bin/cohosweep/cohosweep" -t topo.dbf -g geo.dbf -c "$examples/habitat_params.dbf" \
    -p "$examples/coho_params.dbf" -x "$1" -o summary.dbf -j "$2"
}
# "wall cpu" of one run of the named function with its arguments.
timed() {
  local t0 t1 r0 r1 me=$BASHPID
  read -r r0 < <(awk '{print $14+$15+$16+$17}' "/proc/$me/stat")
  t0=$(date +%s.%N)
  "$@"
  t1=$(date +%s.%N)
  read -r r1 < <(awk '{print $14+$15+$16+$17}' "/proc/$me/stat")
  awk -v a="$t0" -v b="$t1" -v c="$r0" -v d="$r1" -v hz="$(getconf CLK_TCK)" \
    'BEGIN { printf "%.2f %.2f\n", b - a, (d - c) / hz }'
}

echo "arcs $arcs, load before: $(cut -d' ' -f1-3 /proc/loadavg)"
best() { sort -n | head -n 1; }
declare -A wall cpu
for kind in processes sweep1 sweep2 base24 base0; do
  for ((i = 1; i <= repeats; i++)); do
    case $kind in
      processes) r=$(timed processes) ;;
      sweep1) r=$(timed sweep s200.dbf 1) ;;
      sweep2) r=$(timed sweep s200.dbf 2) ;;
      base24) r=$(timed sweep s24.dbf 1) ;;
      base0) r=$(timed sweep s0.dbf 1) ;;
    esac
    echo "$kind run $i: wall ${r% *} s, cpu ${r#* } s"
    wall[$kind]="${wall[$kind]:-} ${r% *}"
    cpu[$kind]="${cpu[$kind]:-} ${r#* }"
  done
done
min() { tr ' ' '\n' | grep . | sort -n | head -n 1; }
for kind in processes sweep1 sweep2 base24 base0; do
  eval "w_$kind=$(echo ${wall[$kind]} | min)"
  eval "c_$kind=$(echo ${cpu[$kind]} | min)"
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
awk -v wp="$w_processes" -v w1="$w_sweep1" -v w2="$w_sweep2" -v cp="$c_processes" \
  -v c1="$c_sweep1" -v c2="$c_sweep2" -v c24="$c_base24" -v c0="$c_base0" -v n="$arcs" 'BEGIN {
  printf "best of runs: processes %.2f s wall %.2f s cpu; cohosweep -j 1 %.2f s wall %.2f s cpu; -j 2 %.2f s wall %.2f s cpu\n", wp, cp, w1, c1, w2, c2
  printf "speed-up over processes: -j 1 %.1fx, -j 2 %.1fx (wall); cpu %.1fx\n", wp / w1, wp / w2, cp / c1
  printf "two threads over one: %.2fx (wall)\n", w1 / w2
  printf "model cost per arc per cycle: %.1f ns (cpu of 24 population scenarios beyond the baseline)\n", (c24 - c0) / (24 * n * 20) * 1e9
}'
