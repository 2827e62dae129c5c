#!/bin/sh
# Builds everything once more with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan/ and runs every test there.
set -eu
cd "$(dirname "$0")/.."
scripts/deps.sh g++ cmake ninja-build libgtest-dev python3 libgdal-dev libgeographiclib-dev
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCOHO_SANITIZE=ON \
  -DCOHO_BUILD_TESTS=ON >/dev/null
cmake --build build-asan
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure
