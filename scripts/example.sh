#!/bin/sh
# Builds every program and tool (not the tests), runs reachcap then spawnrun
# on the example basin in examples/ with its results in out/, shows the
# per-cycle table, and makes the report page out/report.html and the
# GeoPackage out/results.gpkg for QGIS. Every command
# of the README then works on the build. A line per stage and the build's
# progress (on a terminal) go to standard error, the table and where the
# report is to standard output.
set -eu
cd "$(dirname "$0")/.."
scripts/deps.sh bsdextrautils  # column, to align the table
scripts/writable.sh out
echo "building every program and tool into build/ (a few minutes the first time)" >&2
scripts/build.sh --no-tests
mkdir -p out
echo "running reachcap and spawnrun on the example basin into out/" >&2
build/reachcap/reachcap -i examples/geomorphology.dbf -o out/habitat.dbf \
  -p examples/habitat_params.dbf
build/spawnrun/spawnrun -t examples/topology.dbf -i out/habitat.dbf \
  -o out/population.dbf -s out/cycles.dbf -p examples/coho_params.dbf
build/tools/dbfview out/cycles.dbf | column -s, -t
echo "making the report page and the GeoPackage" >&2
build/cohoreport/cohoreport -s out/cycles.dbf -o out/population.dbf \
  -t examples/topology.dbf -l examples/streams.shp -i out/habitat.dbf \
  -r out/report.html -g out/results.gpkg
echo "report: $(pwd)/out/report.html (open it in a browser)"
echo "map: $(pwd)/out/results.gpkg (open it in QGIS)"
