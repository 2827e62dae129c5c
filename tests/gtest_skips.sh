#!/bin/sh
# Runs a GoogleTest program; a run that passed with a case skipped (a tool,
# a locale or a right it needs is missing here) ends with status 77, which
# ctest reports as skipped, so that its summary says what did not run. A
# failure stays a failure, and so does a run in which no case matched.
#   tests/gtest_skips.sh PROGRAM [ARGUMENT...]
output=$("$@" 2>&1)
status=$?
printf '%s\n' "$output"
[ $status = 0 ] || exit $status
# A filter that no longer names a case would pass for ever.
if printf '%s\n' "$output" | grep -q '^\[==========\] 0 tests from'; then
  echo "FAIL: no test case matched: $*" >&2
  exit 1
fi
if printf '%s\n' "$output" | grep -q '^\[  SKIPPED \] '; then
  exit 77
fi
exit 0
