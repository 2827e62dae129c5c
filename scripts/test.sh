#!/bin/sh
# Builds everything and runs every test (unit and end-to-end). The GIS tools
# that the interoperability tests exchange tables with, man for the manual
# page tests, GNU parallel for the split sweeps, chromium for the report's
# browser test, QGIS for the GeoPackage's test and Node for the page's chart
# arithmetic are installed too when run
# as root; otherwise those tests are skipped.
set -eu
cd "$(dirname "$0")/.."
scripts/deps.sh --optional gdal-bin python3-dbfread python3-dbf python3-pyshp man-db \
  parallel chromium python3-qgis nodejs
# A line per stage, so that a log shows where the time goes; on a terminal
# the build shows its own progress.
echo "building every program, tool and test into build/ (a few minutes the first time)" >&2
scripts/build.sh
echo "running the tests (about half a minute)" >&2
ctest --test-dir build --output-on-failure
