#!/bin/bash
# Risk benchmark: cohorisk's replicates against cohosweep's batched Monte
# Carlo on the same generated basin.
#   1. cohosweep -m DRAWS draws of three population parameters on one thread;
#      its cost per scenario-cycle is the CPU time beyond a baseline-only run
#      over DRAWS × 20 cycles.
#   2. cohorisk -n REPLICATES -C 20 -N 2 (the same run: 20 cycles from 2
#      spawners) with the same three parameters drawn every cycle, on one
#      thread and on two; its cost
#      per replicate-cycle is the CPU time beyond a one-replicate run over
#      REPLICATES × 20.
# Prints every run's wall and CPU seconds, both costs, their ratio and the
# speed-up of two threads over one (wall time).
#
#   bench/risk.sh [ARCS [REPLICATES [DRAWS]]]
#   (default 100000 arcs, 10000 replicates, 400 draws)
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
arcs=${1:-100000}
replicates=${2:-10000}
draws=${3:-400}
scripts/build.sh cohosweep cohorisk basingen dbfmake >/dev/null
bin=$root/build
examples=$root/examples
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

"$bin/tools/basingen" -n "$arcs" -seed 1 -t topo.dbf -g geo.dbf
basin=(-t topo.dbf -g geo.dbf -c "$examples/habitat_params.dbf" -p "$examples/coho_params.dbf")

# "wall cpu" seconds of one run of the command.
timed() {
  local t0 t1 r0 r1 me=$BASHPID
  read -r r0 < <(awk '{print $14+$15+$16+$17}' "/proc/$me/stat")
  t0=$(date +%s.%N)
  "$@" >/dev/null
  t1=$(date +%s.%N)
  read -r r1 < <(awk '{print $14+$15+$16+$17}' "/proc/$me/stat")
  awk -v a="$t0" -v b="$t1" -v c="$r0" -v d="$r1" -v hz="$(getconf CLK_TCK)" \
    'BEGIN { printf "%.2f %.2f\n", b - a, (d - c) / hz }'
}

printf '%s\n' NAME:C:40,LOW:N:12:4,HIGH:N:12:4 ocean_survival,0.02,0.05 \
  fraction_female,0.4,0.6 summer_background_survival,0.5,0.7 |
  "$bin/tools/dbfmake" -i - -o ranges.dbf
echo "SCENARIO:C:48,NAME:C:48,VALUE:F:20:13" | "$bin/tools/dbfmake" -i - -o none.dbf
printf '%s\n' NAME:C:40,SIGMA:N:12:4,RHO:N:12:4 ocean_survival,0.3,0.5 \
  fraction_female,0.2,0 summer_background_survival,0.4,0.2 |
  "$bin/tools/dbfmake" -i - -o env.dbf

echo "arcs $arcs, load before: $(cut -d' ' -f1-3 /proc/loadavg)"
read -r sw0 sc0 < <(timed "$bin/cohosweep/cohosweep" "${basin[@]}" -x none.dbf -o s.dbf -j 1)
read -r sw1 sc1 < <(timed "$bin/cohosweep/cohosweep" "${basin[@]}" -m "$draws" -r ranges.dbf \
  -s 7 -o s.dbf -j 1)
echo "cohosweep baseline alone: wall $sw0 s, cpu $sc0 s; -m $draws -j 1: wall $sw1 s, cpu $sc1 s"
risk() {  # replicates, threads
  "$bin/cohorisk/cohorisk" "${basin[@]}" -e env.dbf -n "$1" -s 3 -q 100 -C 20 -N 2 -o r.dbf -j "$2"
}
read -r rw0 rc0 < <(timed risk 1 1)
read -r rw1 rc1 < <(timed risk "$replicates" 1)
read -r rw2 rc2 < <(timed risk "$replicates" 2)
echo "cohorisk -n 1: wall $rw0 s, cpu $rc0 s; -n $replicates -j 1: wall $rw1 s, cpu $rc1 s;" \
  "-j 2: wall $rw2 s, cpu $rc2 s"
awk -v sc0="$sc0" -v sc1="$sc1" -v d="$draws" -v rc0="$rc0" -v rc1="$rc1" -v n="$replicates" \
  -v w1="$rw1" -v w2="$rw2" 'BEGIN {
    sweep = (sc1 - sc0) / (d * 20) * 1e3; risk = (rc1 - rc0) / (n * 20) * 1e3
    printf "cpu per scenario-cycle (cohosweep -m): %.3f ms\n", sweep
    printf "cpu per replicate-cycle (cohorisk): %.3f ms (%.2f of cohosweep)\n", risk, risk / sweep
    printf "two threads over one (wall): %.2fx\n", w1 / w2 }'
