#!/bin/sh
# netbuild where many lines meet at one node: N straight lines (default
# 100,000) from (0, 0) out to a circle on which their free ends lie 100 m
# apart (so that no end is near another's), oriented from the centre. Prints
# the wall time and peak memory of netbuild on N lines and on N / 10, and
# the ratio of the two times (a search that grows with the lines at the
# node, not with their square, keeps it near 10). Also checks that every
# line has its inner end on the one shared node.
#
#   bench/netbuild_star.sh [LINES]
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
n=${1:-100000}
scripts/deps.sh time gdal-bin >/dev/null
scripts/build.sh --no-tests netbuild >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# star COUNT: star$COUNT.gpkg, COUNT lines from the centre.
star() {
  awk -v n="$1" 'BEGIN {
    print "WKT,ID"
    pi = 3.141592653589793
    r = n * 100 / (2 * pi)
    for (i = 0; i < n; i++)
      printf "\"LINESTRING (0 0,%.3f %.3f)\",%d\n", r * cos(2 * pi * i / n), r * sin(2 * pi * i / n), i + 1
  }' >"star$1.csv"
  ogr2ogr -f GPKG -a_srs EPSG:32610 -nln star "star$1.gpkg" "star$1.csv" \
    -oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO
}

# measure COUNT: netbuild on star$COUNT.gpkg; its seconds in COUNT.s.
measure() {
  /usr/bin/time -f "%e %M" -o time.txt "$root/build/netbuild/netbuild" -l "star$1.gpkg" \
    -x 0,0 -S 0.01 -t "t$1.dbf" -g "g$1.dbf" -o "o$1.gpkg" -f "f$1.gpkg" >"report$1.txt"
  read -r seconds kb <time.txt
  awk -v n="$1" -v s="$seconds" -v kb="$kb" 'BEGIN {
    printf "%8d lines at one node %9.2f s %8.0f MB\n", n, s, kb / 1024 }'
  echo "$seconds" >"$1.s"
}
small=$((n / 10))
star "$small"
star "$n"
measure "$small"
measure "$n"
awk -v a="$(cat "$small.s")" -v b="$(cat "$n.s")" 'BEGIN { printf "time ratio: %.1f\n", b / a }'
grep -q "^lines: $n, reaches: $n, nodes: $((n + 1)), connected parts: 1$" "report$n.txt" || {
  echo "the lines do not meet at one node:" >&2
  head -1 "report$n.txt" >&2
  exit 1
}
