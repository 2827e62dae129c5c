#!/bin/sh
# Scale benchmark: generates synthetic basins (cached in build/bench-cache),
# runs reachcap then spawnrun on each, cohocheck in front of each of their
# command lines, and netorient on the basin's topology with half of its
# reaches turned round, and prints wall time, CPU time (user + system),
# records per second, peak resident memory and microseconds per arc per
# program and size, next to the time `cat` takes to read the program's input
# table (the I/O floor): the geomorphology table for reachcap, the topology
# table for spawnrun and netorient. After each cohocheck row, its time and
# memory as a multiple of the program's. netorient must give back the
# basin's own topology.
#
#   bench/scale.sh [--baseline GIT-REF] [SIZE...]
#
# Sizes default to 10000 100000 1000000 3000000 arcs. 27000000, a national
# network, is optional: its tables take about 6 GB of disk (9.5 GB with the
# results and netorient's tables) and spawnrun about 3 GB of memory. The result tables of
# the 100,000-arc basin are compared byte for byte (date bytes aside) with
# those of a baseline: the build of GIT-REF when given, else the previous run
# of this script. Any difference fails the run.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
baseline_ref=""
if [ "${1:-}" = "--baseline" ]; then
  baseline_ref=$2
  shift 2
fi
sizes=${*:-10000 100000 1000000 3000000}

scripts/deps.sh time >/dev/null
scripts/build.sh >/dev/null
bin=$root/build
cache=$root/build/bench-cache
mkdir -p "$cache"
params="-p $root/examples/habitat_params.dbf"
pop_params="-p $root/examples/coho_params.dbf"

# measure NAME RECORDS COMMAND...: runs the command, prints one table row.
# Wall time from the clock in nanoseconds; CPU time (user + system) and peak
# memory from /usr/bin/time.
measure() {
  name=$1
  records=$2
  shift 2
  start=$(date +%s%N)
  # cohocheck exits 1 or 2 when it finds something; that is no failure here.
  /usr/bin/time -f "%M %U %S" -o "$cache/time.out" "$@" >/dev/null || [ "$1" != "${1%cohocheck}" ]
  end=$(date +%s%N)
  seconds=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", (b - a) / 1e9 }')
  # The last line: time puts a line on a non-zero exit status before it.
  read -r kib user sys <<EOF
$(tail -n 1 "$cache/time.out")
EOF
  awk -v name="$name" -v n="$records" -v s="$seconds" -v k="$kib" -v user="$user" \
      -v sys="$sys" -v floor="${floor:-0}" 'BEGIN {
    ratio = floor > 0 ? s / floor : 1
    printf "%-9s %9d %8.3f %7.2f %12.0f %9.1f %9.0f %7.2f %8.1f\n", name, n, s, user + sys,
      n / s, k / 1024, k * 1024 / n, s * 1e6 / n, ratio
  }'
  echo "$seconds" >"$cache/seconds.out"
  awk -v s="$seconds" -v u="$user" -v y="$sys" -v k="$kib" 'BEGIN { print s, u + y, k }' \
    >"$cache/measure.out"
}

# compare NAME: the last measurement as a multiple of the one saved before.
compare() {
  awk -v name="$1" -v a="$(cat "$cache/program.out")" -v b="$(cat "$cache/measure.out")" 'BEGIN {
    split(a, p, " "); split(b, c, " ")
    printf "  %s: wall x%.2f, cpu x%.2f, memory x%.2f\n", name, c[1] / p[1],
      (p[2] > 0 ? c[2] / p[2] : 1), c[3] / p[3]
  }'
}

# run_programs BIN DIR: reachcap then spawnrun of the build in BIN on DIR.
run_programs() {
  "$1/reachcap/reachcap" -i "$2/geo.dbf" -o "$2/hab.dbf" $params
  "$1/spawnrun/spawnrun" -t "$2/topo.dbf" -i "$2/hab.dbf" -o "$2/pop.dbf" \
    -s "$2/cycles.dbf" $pop_params
}

printf "%-9s %9s %8s %7s %12s %9s %9s %7s %8s\n" program arcs wall_s cpu_s records/s peak_MB \
  bytes/arc us/arc x_cat
for n in $sizes; do
  dir=$cache/$n
  mkdir -p "$dir"
  if [ ! -f "$dir/geo.dbf" ] || [ ! -f "$dir/topo.dbf" ]; then
    "$bin/tools/basingen" -n "$n" -seed 42 -t "$dir/topo.dbf" -g "$dir/geo.dbf"
  fi
  cat "$dir/geo.dbf" "$dir/topo.dbf" >/dev/null  # warm the page cache
  floor=""
  measure cat "$n" cat "$dir/geo.dbf"
  floor=$(cat "$cache/seconds.out")
  measure reachcap "$n" "$bin/reachcap/reachcap" -i "$dir/geo.dbf" -o "$dir/hab.dbf" $params
  cp "$cache/measure.out" "$cache/program.out"
  measure cohocheck "$n" "$bin/cohocheck/cohocheck" reachcap -i "$dir/geo.dbf" -o "$dir/hab.dbf" \
    $params
  compare "cohocheck reachcap / reachcap"
  floor=""
  measure cat "$n" cat "$dir/topo.dbf"
  floor=$(cat "$cache/seconds.out")
  measure spawnrun "$n" "$bin/spawnrun/spawnrun" -t "$dir/topo.dbf" -i "$dir/hab.dbf" \
    -o "$dir/pop.dbf" -s "$dir/cycles.dbf" $pop_params
  cp "$cache/measure.out" "$cache/program.out"
  measure cohocheck "$n" "$bin/cohocheck/cohocheck" spawnrun -t "$dir/topo.dbf" -i "$dir/hab.dbf" \
    -o "$dir/pop.dbf" -s "$dir/cycles.dbf" $pop_params
  compare "cohocheck spawnrun / spawnrun"
  # netorient on the topology with every other reach turned round (FNODE_ and
  # TNODE_ are both 9 bytes at record offsets 10 and 19); the outlets are the
  # reaches whose TNODE_ is no reach's FNODE_.
  if [ ! -f "$dir/turned.dbf" ] || [ ! -f "$dir/outlets" ]; then
    python3 - "$dir" <<'PY'
import struct, sys
d = sys.argv[1]
table = bytearray(open(d + "/topo.dbf", "rb").read())
count, header, record = struct.unpack("<iHH", table[4:12])
rows = [bytes(table[header + i * record:header + (i + 1) * record]) for i in range(count)]
fnodes = {r[10:19] for r in rows}
with open(d + "/outlets", "w") as out:
    out.write(" ".join(r[1:10].decode().strip() for r in rows if r[19:28] not in fnodes))
for i in range(0, count, 2):
    at = header + i * record
    table[at + 10:at + 28] = rows[i][19:28] + rows[i][10:19]
open(d + "/turned.dbf", "wb").write(table)
PY
  fi
  measure netorient "$n" "$bin/netorient/netorient" -t "$dir/turned.dbf" -o "$dir/oriented.dbf" \
    -a $(cat "$dir/outlets")
  if ! cmp -s -n 1 "$dir/oriented.dbf" "$dir/topo.dbf" ||
     ! cmp -s -i 4 "$dir/oriented.dbf" "$dir/topo.dbf"; then
    echo "$n arcs: netorient did not give back the basin's topology" >&2
    exit 1
  fi
done

# Results must not change with optimisation: compare the 100,000-arc tables.
dir=$cache/100000
[ -f "$dir/pop.dbf" ] || exit 0
reference=$cache/reference
if [ -n "$baseline_ref" ]; then
  rm -rf "$cache/baseline-src" "$reference"
  git worktree add --detach -f "$cache/baseline-src" "$baseline_ref" >/dev/null 2>&1
  cmake -S "$cache/baseline-src" -B "$cache/baseline-build" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release -DCOHO_BUILD_TESTS=OFF >/dev/null
  cmake --build "$cache/baseline-build" --target reachcap spawnrun >/dev/null
  mkdir -p "$reference"
  cp "$dir/geo.dbf" "$dir/topo.dbf" "$reference/"
  run_programs "$cache/baseline-build" "$reference"
  git worktree remove --force "$cache/baseline-src"
fi
if [ -d "$reference" ]; then
  for table in hab.dbf pop.dbf cycles.dbf; do
    # Bytes 1 to 3 hold the date of the last change.
    if ! cmp -s -n 1 "$dir/$table" "$reference/$table" ||
       ! cmp -s -i 4 "$dir/$table" "$reference/$table"; then
      echo "100,000 arcs: $table differs from the baseline" >&2
      exit 1
    fi
  done
  echo "100,000 arcs: result tables identical to the baseline (date bytes aside)"
else
  mkdir -p "$reference"
  cp "$dir/hab.dbf" "$dir/pop.dbf" "$dir/cycles.dbf" "$reference/"
  echo "100,000 arcs: result tables kept as the baseline of the next run"
fi
