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
# Then a Monte Carlo design: DRAWS draws of three population parameters
# (ocean_survival, fraction_female, summer_background_survival), run by
# cohosweep -m on one thread and on two; with --against, the same runs of the
# cohosweep of another build folder (an older commit's), the two builds
# taking turns, repetition by repetition. Prints each run, and per build the
# model's cost per arc per cycle per scenario (CPU and wall time beyond a
# baseline-only run), best, median and worst of the repetitions, the ratios
# between the builds and between two threads and one, and the peak memory
# beyond a baseline-only run per arc (with GNU time, /usr/bin/time). Stops
# if the summary rows of a run differ from those of the first.
#
#   bench/sweep.sh [--monte-carlo] [--against BUILD] [ARCS [REPEATS [DRAWS]]]
#   (default 100000 arcs, 3 repetitions, 1000 draws; --monte-carlo runs only
#   the Monte Carlo design)
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
only_mc=0
against=""
while [ $# -gt 0 ]; do
  case $1 in
    --monte-carlo) only_mc=1; shift ;;
    --against) against=$(cd "$2" && pwd); shift 2 ;;
    *) break ;;
  esac
done
arcs=${1:-100000}
repeats=${2:-3}
draws=${3:-1000}
scripts/build.sh cohosweep reachcap spawnrun basingen dbfview dbfmake >/dev/null
bin=$root/build
examples=$root/examples
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

"$bin/tools/basingen" -n "$arcs" -seed 1 -t topo.dbf -g geo.dbf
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

monte_carlo() {
  printf '%s\n' NAME:C:40,LOW:N:12:4,HIGH:N:12:4 ocean_survival,0.02,0.05 \
    fraction_female,0.4,0.6 summer_background_survival,0.5,0.7 |
    "$bin/tools/dbfmake" -i - -o ranges.dbf
  { echo "SCENARIO:C:48,NAME:C:48,VALUE:F:20:13"; } | "$bin/tools/dbfmake" -i - -o none.dbf
  local builds="this" build kind i r
  [ -n "$against" ] && builds="this other"
  mc() {  # build, draws or 0 (the baseline alone), threads
    local sweep=$bin/cohosweep/cohosweep
    [ "$1" = other ] && sweep=$against/cohosweep/cohosweep
    set -- "$sweep" "$2" "$3"
    local design=(-m "$2" -r ranges.dbf -s 7)
    [ "$2" = 0 ] && design=(-x none.dbf)
    $peak "$1" -t topo.dbf -g geo.dbf -c "$examples/habitat_params.dbf" \
      -p "$examples/coho_params.dbf" "${design[@]}" -o mc.dbf -j "$3"
  }
  # Peak memory of each run (KiB, 0 without GNU time).
  local peak=""
  [ -x /usr/bin/time ] && peak="/usr/bin/time -f %M -o peak"
  echo 0 >peak
  echo "Monte Carlo: $draws draws, arcs $arcs, load before: $(cut -d' ' -f1-3 /proc/loadavg)"
  : >mc_runs
  for ((i = 1; i <= repeats; i++)); do
    for build in $builds; do
      for kind in j1 j2 base; do
        case $kind in
          j1) r=$(timed mc "$build" "$draws" 1) ;;
          j2) r=$(timed mc "$build" "$draws" 2) ;;
          base) r=$(timed mc "$build" 0 1) ;;
        esac
        echo "$build $kind run $i: wall ${r% *} s, cpu ${r#* } s, peak $(cat peak) KiB"
        echo "$build $kind $r $(cat peak)" >>mc_runs
        # The rows of every run, the same whatever the build and threads.
        if [ "$kind" != base ]; then
          "$bin/tools/dbfview" mc.dbf >rows
          if [ -f first_rows ]; then
            cmp -s rows first_rows || { echo "$build $kind run $i: rows differ" >&2; exit 1; }
          else
            mv rows first_rows
          fi
        fi
      done
    done
  done
  echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
  # Per build: best, median and worst of each kind; ns per arc per cycle per
  # scenario from each repetition's j1 run less the best baseline-only run.
  awk -v n="$arcs" -v d="$draws" -v builds="$builds" '
    { w[$1, $2, ++k[$1, $2]] = $3; c[$1, $2, k[$1, $2]] = $4; p[$1, $2, k[$1, $2]] = $5 }
    function sorted(a, b, kind, m,   i, j, t) {
      for (i = 1; i <= m; i++) s[i] = a[b, kind, i]
      for (i = 1; i <= m; i++) for (j = i + 1; j <= m; j++) if (s[j] < s[i]) { t = s[i]; s[i] = s[j]; s[j] = t }
    }
    END {
      nb = split(builds, bs, " ")
      for (x = 1; x <= nb; x++) {
        b = bs[x]; m = k[b, "j1"]
        sorted(c, b, "base", m); base_c = s[1]
        sorted(w, b, "base", m); base_w = s[1]
        for (i = 1; i <= m; i++) { cj[i] = (c[b, "j1", i] - base_c) / (d * n * 20) * 1e9; wj[i] = (w[b, "j1", i] - base_w) / (d * n * 20) * 1e9 }
        for (i = 1; i <= m; i++) for (j = i + 1; j <= m; j++) { if (cj[j] < cj[i]) { t = cj[i]; cj[i] = cj[j]; cj[j] = t } if (wj[j] < wj[i]) { t = wj[i]; wj[i] = wj[j]; wj[j] = t } }
        sorted(w, b, "j1", m); w1 = s[1]; w1m = s[int((m + 1) / 2)]; w1x = s[m]
        sorted(w, b, "j2", m); w2 = s[1]; w2m = s[int((m + 1) / 2)]; w2x = s[m]
        printf "%s build: ns per arc per cycle per scenario, -j 1: cpu %.2f (median %.2f, worst %.2f), wall %.2f (median %.2f, worst %.2f)\n", b, cj[1], cj[int((m + 1) / 2)], cj[m], wj[1], wj[int((m + 1) / 2)], wj[m]
        printf "%s build: -j 1 wall %.2f s (median %.2f, worst %.2f), -j 2 wall %.2f s (median %.2f, worst %.2f); two threads over one %.2fx (best), %.2fx (median)\n", b, w1, w1m, w1x, w2, w2m, w2x, w1 / w2, w1m / w2m
        sorted(w, b, "base", m); bw = s[1]; bwm = s[int((m + 1) / 2)]
        sorted(c, b, "base", m); bc = s[1]; bcm = s[int((m + 1) / 2)]
        printf "%s build: baseline alone, wall %.2f s (median %.2f), cpu %.2f s (median %.2f)\n", b, bw, bwm, bc, bcm
        sorted(p, b, "base", m); pb = s[int((m + 1) / 2)]
        sorted(p, b, "j1", m); p1 = s[int((m + 1) / 2)]
        sorted(p, b, "j2", m); p2 = s[int((m + 1) / 2)]
        if (pb > 0)
          printf "%s build: peak memory (median) baseline alone %.1f MB, -j 1 %.1f MB, -j 2 %.1f MB; beyond the baseline, per arc: -j 1 %.0f B, -j 2 %.0f B\n", b, pb / 1024, p1 / 1024, p2 / 1024, (p1 - pb) * 1024 / n, (p2 - pb) * 1024 / n
        best_c[b] = cj[1]; med_c[b] = cj[int((m + 1) / 2)]; best_w[b] = wj[1]; med_w[b] = wj[int((m + 1) / 2)]
      }
      if (nb == 2)
        printf "other over this, per scenario: cpu %.2fx (best) %.2fx (median); wall %.2fx (best) %.2fx (median)\n", best_c["other"] / best_c["this"], med_c["other"] / med_c["this"], best_w["other"] / best_w["this"], med_w["other"] / med_w["this"]
    }' mc_runs
}
if [ $only_mc = 1 ]; then
  monte_carlo
  exit 0
fi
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
monte_carlo
