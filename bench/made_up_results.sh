#!/bin/sh
# Made-up results of a run on a generated basin, for the benchmarks of the
# report and the results GeoPackage: per-arc densities (a third of the arcs
# at 0, the others drawn from exponentials, seed 1) for every arc of
# DIR/topo.dbf into DIR/pop.dbf, and twenty cycles rising to 1,000 spawners
# into DIR/cycles.dbf.
#   bench/made_up_results.sh BUILD_DIR DIR
set -eu
bin=$1 dir=$2
"$bin/tools/dbfview" "$dir/topo.dbf" | awk -F, '
  function density(mean) { return rand() < 1 / 3 ? 0 : -mean * log(1 - rand()) }
  BEGIN { srand(1); print "ARC_ID:N:9:0,LENGTH:N:9:3,REDD:N:13:5,FRY:N:13:5,JUVENILE:N:13:5,SMOLT:N:13:5" }
  NR == 1 { for (i = 1; i <= NF; i++) col[$i] = i; next }
  { printf "%s,%s,%.5f,%.5f,%.5f,%.5f\n", $col["ARC_ID"], $col["LENGTH"], density(0.05),
      density(50), density(10), density(0.5) }' |
  "$bin/tools/dbfmake" -i - -o "$dir/pop.dbf"
awk 'BEGIN { print "CYCLE:N:9:0,REDD:N:16:2,FRY:N:16:2,JUVENILE:N:16:2,SMOLT:N:16:2,PRODUCTION:N:16:2,SPAWNER:N:16:2"
  for (c = 0; c < 20; c++) { s = 1000 * (1 - exp(-c / 3)); printf "%d,%.2f,%.2f,%.2f,%.2f,%.2f,%.2f\n", c, s / 2, s * 400, s * 100, s * 50, s * 33, s } }' |
  "$bin/tools/dbfmake" -i - -o "$dir/cycles.dbf"
