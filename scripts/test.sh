#!/bin/sh
# Builds everything and runs every test (unit and end-to-end). The GIS tools
# that the interoperability tests exchange tables with, man for the manual
# page tests, GNU parallel for the split sweeps and chromium for the report's
# browser test are installed too when run as root; otherwise those tests are
# skipped.
set -eu
cd "$(dirname "$0")/.."
scripts/deps.sh --optional gdal-bin shapelib python3-dbfread python3-dbf python3-pyshp man-db \
  parallel chromium
scripts/build.sh
ctest --test-dir build --output-on-failure
