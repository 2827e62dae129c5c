#!/bin/sh
# Builds the programs and tools into build/ (Release, warnings on).
set -eu
cd "$(dirname "$0")/.."
scripts/deps.sh g++ cmake ninja-build libgtest-dev
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build build
