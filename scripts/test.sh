#!/bin/sh
# Builds everything and runs every test (unit and end-to-end). The GIS tools
# that the interoperability tests exchange tables with, and the browser the
# report is shown in, are installed too when run as root; otherwise those
# tests are skipped.
set -eu
cd "$(dirname "$0")/.."
scripts/deps.sh --optional gdal-bin shapelib python3-dbfread python3-dbf python3-pyshp chromium
scripts/build.sh
ctest --test-dir build --output-on-failure
