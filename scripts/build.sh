#!/bin/sh
# Builds the named targets (default: everything) into build/ as a Release
# build with warnings on, tests and benchmarks included unless --no-tests
# comes first (building the benchmarks with the tests keeps them compiling;
# nothing runs them).
#   scripts/build.sh [--no-tests] [TARGET...]
# On a terminal the build shows its progress; otherwise it is quiet and shows
# its output only when it fails.
set -eu
cd "$(dirname "$0")/.."
tests=ON
if [ "${1:-}" = "--no-tests" ]; then
  tests=OFF
  shift
fi
if [ $tests = ON ]; then
  scripts/deps.sh g++ cmake ninja-build libgdal-dev libgeographiclib-dev libgtest-dev libbenchmark-dev python3
else
  scripts/deps.sh g++ cmake ninja-build libgdal-dev libgeographiclib-dev
fi
scripts/writable.sh build
# A build folder made without the tests and benchmarks gets them when they are
# asked for; one made with them keeps them.
configured=$(sed -n 's/^COHO_BUILD_TESTS:BOOL=//p' build/CMakeCache.txt 2>/dev/null || true)
benched=$(sed -n 's/^COHO_BUILD_BENCH:BOOL=//p' build/CMakeCache.txt 2>/dev/null || true)
if [ ! -f build/build.ninja ] ||
  { [ $tests = ON ] && { [ "$configured" != ON ] || [ "$benched" != ON ]; }; }; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCOHO_BUILD_TESTS=$tests \
    -DCOHO_BUILD_BENCH=$tests >/dev/null
fi
# build [TARGET...]
build() {
  if [ $# -gt 0 ]; then
    cmake --build build --target "$@"
  else
    cmake --build build
  fi
}
if [ -t 2 ]; then
  build "$@" >&2
else
  build "$@" >build/build.log 2>&1 || {
    cat build/build.log >&2
    exit 1
  }
fi
