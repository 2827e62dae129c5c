#!/bin/sh
# A Monte Carlo sweep split into three parts that GNU parallel runs at once,
# joined with dbfconcat, equals the sweep run whole: the summary and the drawn
# scenarios, byte for byte but for the date in the header.
#   sweep_shards_parallel.sh COHOSWEEP DBFCONCAT DBFMAKE EXAMPLES_DIR
# Without GNU parallel the test is skipped (status 77), unless
# COHO_REQUIRE_PEERS=1 says that everything must be there.
set -eu
cohosweep=$1 dbfconcat=$2 dbfmake=$3 examples=$4
if ! command -v parallel >/dev/null 2>&1; then
  echo "GNU parallel is not installed (Debian package parallel)" >&2
  [ "${COHO_REQUIRE_PEERS:-}" = 1 ] && exit 1
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
printf '%s\n' NAME:C:40,LOW:N:12:4,HIGH:N:12:4 ocean_survival,0.02,0.05 \
  coho.spawner.slope2.min_width,1,6 fraction_female,0.4,0.6 | "$dbfmake" -i - -o ranges.dbf

set -- -t "$examples/topology.dbf" -g "$examples/geomorphology.dbf" \
  -c "$examples/habitat_params.dbf" -p "$examples/coho_params.dbf" \
  -m 31 -r ranges.dbf -s 2024 -l
"$cohosweep" "$@" -o whole.dbf -w whole_draws.dbf
parallel --will-cite -q "$cohosweep" "$@" -k {}/3 -o part{}.dbf -w draws{}.dbf ::: 1 2 3
"$dbfconcat" -o joined.dbf part1.dbf part2.dbf part3.dbf
"$dbfconcat" -o joined_draws.dbf draws1.dbf draws2.dbf draws3.dbf

status=0
for pair in "whole.dbf joined.dbf" "whole_draws.dbf joined_draws.dbf"; do
  set -- $pair
  # Bytes 1 to 3 hold the date of the last change.
  if ! cmp -s -i 4 "$1" "$2" || [ "$(head -c 1 "$1" | od -An -tx1)" != "$(head -c 1 "$2" | od -An -tx1)" ]; then
    echo "$2 differs from $1" >&2
    status=1
  fi
done
[ "$(wc -c <whole.dbf)" -gt 1000 ] || { echo "whole.dbf is too small" >&2; status=1; }
exit $status
