#!/bin/sh
# GeoPackage scale benchmark: cohoreport -g on generated basins (stream
# lines from basingen -l as a GeoPackage, per-arc results joined to every
# line) against ogr2ogr -f GPKG copying the same line layer, measured in the
# same run: wall time of each, their ratio, and cohoreport's peak memory in
# total and per line.
#
#   bench/geopackage_scale.sh [SIZE...]
#
# Sizes default to 1000000 lines. The per-arc table holds densities drawn at
# random (a third of the arcs empty, five decimals like spawnrun's), as in
# bench/report_scale.sh. Each measure is the best of three runs.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
sizes=${*:-1000000}
scripts/deps.sh time gdal-bin >/dev/null
scripts/build.sh basingen dbfview dbfmake cohoreport >/dev/null
bin=$root/build
cache=$root/build/bench-cache/geopackage
mkdir -p "$cache"

# best_of COMMAND...: the least wall time of three runs, in seconds, and the
# peak memory of the last (KiB) in $dir/peak.
best_of() {
  best=""
  for _ in 1 2 3; do
    rm -f "$dir/out.gpkg"
    start=$(date +%s%N)
    /usr/bin/time -f "%M" -o "$dir/peak" "$@"
    end=$(date +%s%N)
    t=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", (e - s) / 1e9 }')
    best=$(awk -v a="$best" -v b="$t" 'BEGIN { print (a == "" || b < a) ? b : a }')
  done
  echo "$best"
}

for n in $sizes; do
  dir=$cache/$n
  mkdir -p "$dir"
  if [ ! -f "$dir/streams.gpkg" ]; then
    "$bin/tools/basingen" -n "$n" -seed 1 -t "$dir/topo.dbf" -g "$dir/geo.dbf" -l "$dir/streams.gpkg"
    "$root/bench/made_up_results.sh" "$bin" "$dir"
  fi
  copy=$(best_of ogr2ogr -f GPKG "$dir/out.gpkg" "$dir/streams.gpkg")
  ours=$(best_of "$bin/cohoreport/cohoreport" -s "$dir/cycles.dbf" -o "$dir/pop.dbf" -t "$dir/topo.dbf" \
    -l "$dir/streams.gpkg" -g "$dir/out.gpkg")
  awk -v n="$n" -v copy="$copy" -v ours="$ours" -v kib="$(cat "$dir/peak")" \
    -v bytes="$(stat -c %s "$dir/out.gpkg")" 'BEGIN {
    printf "%d lines: cohoreport -g %.2f s, ogr2ogr -f GPKG %.2f s (%.2f times); peak %.0f MB (%.0f bytes/line); GeoPackage %.0f MB\n",
      n, ours, copy, ours / copy, kib / 1024, kib * 1024 / n, bytes / 1e6 }'
done
