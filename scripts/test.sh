#!/bin/sh
# Builds everything and runs every test (unit and end-to-end).
set -eu
cd "$(dirname "$0")/.."
scripts/build.sh
ctest --test-dir build --output-on-failure
