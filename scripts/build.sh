#!/bin/sh
# Builds the named targets (default: everything, tests included) into build/
# as a Release build with warnings on.
#   scripts/build.sh [TARGET...]
set -eu
cd "$(dirname "$0")/.."
scripts/deps.sh g++ cmake ninja-build libgtest-dev python3 libshp-dev
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
if [ $# -gt 0 ]; then
  cmake --build build --target "$@"
else
  cmake --build build
fi
