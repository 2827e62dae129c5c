#!/bin/sh
# Builds every program and tool (not the tests), runs reachcap then spawnrun
# on the example basin in examples/ with its results in out/, shows the
# per-cycle table, and makes the report page out/report.html and the
# GeoPackage out/results.gpkg for QGIS. Every command
# of the README then works on the build. The build's progress goes to
# standard error, the table and where the report is to standard output.
set -eu
cd "$(dirname "$0")/.."
scripts/deps.sh bsdextrautils  # column, to align the table
scripts/writable.sh out
scripts/build.sh --no-tests
mkdir -p out
build/reachcap/reachcap -i examples/geomorphology.dbf -o out/habitat.dbf \
  -p examples/habitat_params.dbf
build/spawnrun/spawnrun -t examples/topology.dbf -i out/habitat.dbf \
  -o out/population.dbf -s out/cycles.dbf -p examples/coho_params.dbf
build/tools/dbfview out/cycles.dbf | column -s, -t
build/cohoreport/cohoreport -s out/cycles.dbf -o out/population.dbf \
  -t examples/topology.dbf -l examples/streams.shp -i out/habitat.dbf \
  -r out/report.html -g out/results.gpkg
echo "report: $(pwd)/out/report.html (open it in a browser)"
echo "map: $(pwd)/out/results.gpkg (open it in QGIS)"
