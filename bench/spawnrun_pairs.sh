#!/bin/sh
# Two spawnrun binaries run in turn on one basin, pair by pair, as the user
# runs them: wall, user and system time and peak resident memory of every
# run, then the median [fastest - slowest] of each binary, and their result
# tables compared byte for byte (the header's date bytes aside). Made for
# the national network, where the time of clearing fresh pages swings from
# run to run: pin it to the cores to measure on.
#
#   taskset -c 5,6 bench/spawnrun_pairs.sh OLD NEW DIR [RUNS]
#
# DIR holds topo.dbf and hab.dbf (build/tools/basingen -n 27000000 -seed 42
# -t DIR/topo.dbf -g DIR/geo.dbf, then build/reachcap/reachcap -i
# DIR/geo.dbf -o DIR/hab.dbf -p examples/habitat_params.dbf); the results
# are written beside them. RUNS defaults to 3. Any difference in the results
# fails the run.
set -eu
cd "$(dirname "$0")/.."
params=$(pwd)/examples/coho_params.dbf
old=$1
new=$2
dir=$3
runs=${4:-3}
times=$(mktemp)
trap 'rm -f "$times"' EXIT

i=0
while [ $i -lt "$runs" ]; do
  for side in old new; do
    if [ $side = old ]; then bin=$old; else bin=$new; fi
    /usr/bin/time -f "$side %e %U %S %M" -a -o "$times" "$bin" -t "$dir/topo.dbf" \
      -i "$dir/hab.dbf" -o "$dir/pop-$side.dbf" -s "$dir/cycles-$side.dbf" -p "$params"
    tail -n 1 "$times" | awk '{ printf "  %-4s %7.2f s wall %7.2f s user %6.2f s sys %7.1f MiB\n",
      $1, $2, $3, $4, $5 / 1024 }'
  done
  i=$((i + 1))
done

# median COLUMN SIDE [DIVISOR]: the median [fastest - slowest] of a column
# of SIDE's runs, divided by DIVISOR.
median() {
  awk -v side="$2" -v d="${3:-1}" '$1 == side { print $'"$1"' / d }' "$times" | sort -n | awk '{ t[NR] = $1 } END {
    printf "%.2f [%.2f - %.2f]", t[int((NR + 1) / 2)], t[1], t[NR] }'
}
for side in old new; do
  echo "$side: wall $(median 2 $side) s, user $(median 3 $side) s, sys $(median 4 $side) s," \
    "peak $(median 5 $side 1024) MiB"
done

# same A B: whether two tables are equal but for the date bytes 1-3.
same() {
  [ "$(wc -c <"$1")" -eq "$(wc -c <"$2")" ] &&
    [ -z "$(cmp -l "$1" "$2" | awk '$1 > 4')" ]
}
for table in pop cycles; do
  if ! same "$dir/$table-old.dbf" "$dir/$table-new.dbf"; then
    echo "$table: the results differ" >&2
    exit 1
  fi
done
echo "results equal"
