#!/bin/sh
# Report scale benchmark: the cohoreport page of generated basins, with
# stream lines (basingen -l) and as a schematic: time and peak memory of
# cohoreport, size of the page, and how long headless Chromium takes to
# show its map (bench/report_render.py, three runs each).
#
#   bench/report_scale.sh [SIZE...]
#
# Sizes default to 1000000 arcs. The per-arc table holds densities drawn at
# random (a third of the arcs empty, five decimals like spawnrun's), so the
# page carries as many digits as a populated basin's: a run of spawnrun on a
# generated basin of this size dies out and would give zeros only.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
sizes=${*:-1000000}
scripts/deps.sh time chromium >/dev/null
scripts/build.sh basingen dbfview dbfmake cohoreport >/dev/null
bin=$root/build
cache=$root/build/bench-cache/report
mkdir -p "$cache"

for n in $sizes; do
  dir=$cache/$n
  mkdir -p "$dir"
  if [ ! -f "$dir/streams.shp" ]; then
    "$bin/tools/basingen" -n "$n" -seed 1 -t "$dir/topo.dbf" -g "$dir/geo.dbf" -l "$dir/streams.shp"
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
  fi
  for kind in lines schematic; do
    lines=""
    [ "$kind" = lines ] && lines="-l $dir/streams.shp"
    start=$(date +%s%N)
    # shellcheck disable=SC2086
    /usr/bin/time -f "%M" -o "$dir/time.out" "$bin/cohoreport/cohoreport" -s "$dir/cycles.dbf" \
      -o "$dir/pop.dbf" -t "$dir/topo.dbf" $lines -r "$dir/$kind.html"
    end=$(date +%s%N)
    awk -v n="$n" -v kind="$kind" -v s="$start" -v e="$end" -v kib="$(cat "$dir/time.out")" \
      -v bytes="$(stat -c %s "$dir/$kind.html")" 'BEGIN {
      printf "%d arcs, %s: cohoreport %.1f s, peak %.0f MB; page %.1f MB (%.1f bytes/arc)\n",
        n, kind, (e - s) / 1e9, kib / 1024, bytes / 1e6, bytes / n }'
    python3 bench/report_render.py "$dir/$kind.html" 3
  done
done
