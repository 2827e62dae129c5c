#!/bin/sh
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each for
# the given number of seconds (default 60), starting from the seed corpus in
# fuzz/corpus/<target>. Any crash, leak or sanitizer report fails the run;
# the input that caused it is left in build-fuzz/findings/.
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-60}
scripts/deps.sh g++ clang libclang-rt-dev cmake ninja-build libgdal-dev libgeographiclib-dev
CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCOHO_FUZZ=ON -DCOHO_BUILD_TESTS=OFF >/dev/null
cmake --build build-fuzz --target usage_fuzz table_fuzz number_fuzz
mkdir -p build-fuzz/findings
for target in usage_fuzz table_fuzz number_fuzz; do
  corpus=build-fuzz/corpus/$target
  mkdir -p "$corpus"
  echo "fuzzing $target for ${seconds}s" >&2
  build-fuzz/fuzz/$target -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix=build-fuzz/findings/$target- -print_final_stats=1 \
    "$corpus" fuzz/corpus/$target 2>build-fuzz/$target.log || {
      tail -n 40 build-fuzz/$target.log >&2
      exit 1
    }
  grep -E "^stat::number_of_executed_units|^stat::peak_rss|cov:" build-fuzz/$target.log | tail -n 3 >&2
done
