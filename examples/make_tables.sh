#!/bin/sh
# Remakes the example tables: the 300-arc basin from basingen with its
# stream lines (streams.shp), and the parameter, ranges and scenario tables
# from their CSV sources. Edit the CSV files, then run
#   examples/make_tables.sh [BUILD_DIR]
# with BUILD_DIR the build tree holding tools/ (default: build), relative to
# the folder the script is run from.
set -eu
bin=$(cd "${1:-$(dirname "$0")/../build}/tools" && pwd)
cd "$(dirname "$0")"
"$bin/basingen" -n 300 -seed 2024 -t topology.dbf -g geomorphology.dbf -l streams.shp
"$bin/dbfmake" -i habitat_params.csv -o habitat_params.dbf
"$bin/dbfmake" -i coho_params.csv -o coho_params.dbf
"$bin/dbfmake" -i ranges.csv -o ranges.dbf
"$bin/dbfmake" -i scenarios.csv -o scenarios.dbf
"$bin/dbfmake" -i channel_coefficients.csv -o channel_coefficients.dbf
