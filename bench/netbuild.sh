#!/bin/sh
# netbuild at scale: basingen's stream lines of N arcs (default 1,000,000)
# converted to a GeoPackage with ogr2ogr, then, in the same run, the wall
# time and peak memory of `ogr2ogr -f GPKG` copying that layer and of
# netbuild building the network from it (snap tolerance 0.05 m, below the
# closest approach of two of basingen's lines; oriented as digitised, both
# tables, the oriented lines and the findings; one slope for every reach, as
# basingen's lines carry none). Prints one
# row each, with microseconds and bytes per line, and netbuild's time as a
# multiple of the copy's (the goal: at most 1.5).
#
#   bench/netbuild.sh [ARCS]
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
n=${1:-1000000}
scripts/deps.sh time gdal-bin >/dev/null
scripts/build.sh --no-tests netbuild basingen >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$root/build/tools/basingen" -n "$n" -seed 1 -t topo.dbf -g geo.dbf -l lines.shp
ogr2ogr -f GPKG -a_srs EPSG:32610 -nln lines lines.gpkg lines.shp

# measure NAME COMMAND...: wall seconds and peak resident kB of the command.
measure() {
  name=$1
  shift
  /usr/bin/time -f "%e %M" -o time.txt "$@" >/dev/null
  read -r seconds kb <time.txt
  awk -v name="$name" -v s="$seconds" -v kb="$kb" -v n="$n" 'BEGIN {
    printf "%-10s %9.2f s %8.0f MB %8.2f us/line %8.0f B/line\n",
      name, s, kb / 1024, s * 1e6 / n, kb * 1024 / n }'
  echo "$seconds" >"$name.s"
}
echo "$n lines"
measure ogr2ogr ogr2ogr -f GPKG copy.gpkg lines.gpkg
measure netbuild "$root/build/netbuild/netbuild" -l lines.gpkg -k ARC_ID -d 0.05 -S 0.01 -t t.dbf -g g.dbf \
  -o oriented.gpkg -f findings.gpkg
awk -v a="$(cat ogr2ogr.s)" -v b="$(cat netbuild.s)" 'BEGIN { printf "netbuild / ogr2ogr: %.2f\n", b / a }'
