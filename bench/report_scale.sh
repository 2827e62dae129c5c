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
    "$root/bench/made_up_results.sh" "$bin" "$dir"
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
