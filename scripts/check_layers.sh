#!/bin/sh
# Checks the layers of the source tree by its #include lines: the subsystems
# (dbf/, cmdline/, params/, spawnrun/, reachcap/) at the bottom, the libraries
# the tools share above them, the tool folders on top.
#   - nothing includes from a tool folder but the tool itself;
#   - program/, the entry skeleton, is included only by the tool folders, the
#     two programs' entry files (spawnrun/main.cpp, spawnrun/driver.*,
#     reachcap/main.cpp, reachcap/driver.*), tests and program/ itself;
#     library code that fails includes failure/ instead;
#   - spawnrun/ and reachcap/, the two programs, include nothing above the
#     bottom: only dbf/, cmdline/, params/, failure/ and each other (spawnrun
#     reads the habitat table that reachcap writes), and program/ in their
#     entry files as above;
#   - a program's or tool's driver.h (its entry function) is included by its
#     own folder and tests only: what another program or a library needs of a
#     command line, its usage text, lives in the folder's usage.h;
#   - network/, the geometry of river networks, includes no GDAL header and
#     nothing of streamlayer/, the GDAL layer above it.
# Prints one line per include that breaks a rule and exits 1; silent and 0
# when the tree keeps its layers.
#   scripts/check_layers.sh
set -eu
cd "$(dirname "$0")/.."

# The tool folders: entry code, driver and manual page only. A new tool adds
# its folder here.
tools="cohocheck cohoplan cohoreport cohorisk cohosweep netbuild netorient tools"

# file:line:text of every include of a project header, tracked files only
# when the tree is a git checkout.
includes() {
  pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*["<][a-z_0-9]+/'
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git grep -n -E "$pattern" -- '*.cpp' '*.h' '*.cc' '*.hpp' || true
  else
    grep -rn -E --include='*.cpp' --include='*.h' --include='*.cc' --include='*.hpp' \
      "$pattern" . | sed 's@^\./@@' || true
  fi
}

# The folders of the tree, to tell a project header from a system one
# (<sys/...>, <gtest/...>).
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  folders=$(git ls-files | sed -n 's@/.*@@p' | sort -u | tr '\n' ' ')
else
  folders=$(find . -mindepth 1 -maxdepth 1 -type d | sed 's@^\./@@' | tr '\n' ' ')
fi

# The folders the two programs may include from besides their own.
bottom="dbf cmdline params failure spawnrun reachcap"

includes | awk -v tools="$tools" -v folders="$folders" -v bottom="$bottom" '
  BEGIN {
    n = split(tools, list, " ")
    for (i = 1; i <= n; i++) tool[list[i]] = 1
    n = split(folders, list, " ")
    for (i = 1; i <= n; i++) project[list[i]] = 1
    n = split(bottom, list, " ")
    for (i = 1; i <= n; i++) low[list[i]] = 1
    bad = 0
  }
  {
    # file:line:#include "folder/header"
    file = $0; sub(/:.*/, "", file)
    rest = substr($0, length(file) + 2)
    line = rest; sub(/:.*/, "", line)
    text = substr(rest, length(line) + 2)
    header = text; sub(/^[^"<]*["<]/, "", header); sub(/[">].*$/, "", header)
    target = header; sub(/\/.*/, "", target)
    folder = file; if (folder !~ /\//) folder = "."; else sub(/\/.*/, "", folder)
    base = file; sub(/.*\//, "", base)
    if ((target in tool) && folder != target) {
      printf "%s:%s: includes %s from the tool folder %s/; only %s itself may\n", \
        file, line, header, target, target
      bad = 1
    }
    test = folder == "tests" || base ~ /_test\.(cpp|cc)$/
    entry = file ~ /^(spawnrun|reachcap)\/(main\.cpp|driver\.(h|cpp))$/
    if (target == "program" && folder != "program" && !(folder in tool) && !test && !entry) {
      printf "%s:%s: library code includes %s, the entry skeleton; throw from failure/ instead\n", \
        file, line, header
      bad = 1
    } else if ((folder == "spawnrun" || folder == "reachcap") && (target in project) &&
               !(target in low) && !(target == "program" && entry)) {
      printf "%s:%s: %s/ includes %s from above the bottom layers (%s)\n", \
        file, line, folder, header, bottom
      bad = 1
    }
    if (folder == "network" && target == "streamlayer") {
      printf "%s:%s: network/ includes %s from streamlayer/, the GDAL layer above it\n", \
        file, line, header
      bad = 1
    }
    if (header ~ /^[a-z_0-9]+\/driver\.h$/ && folder != target && !(target in tool) && !test) {
      printf "%s:%s: includes %s, the entry function of %s; include %s/usage.h instead\n", \
        file, line, header, target, target
      bad = 1
    }
  }
  END { exit bad }
'

# GDAL's headers (gdal*.h, ogr*.h, cpl_*.h) in network/.
gdal=$(grep -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](gdal|ogr|cpl_)[a-z_0-9]*\.h' \
  network/*.cpp network/*.h 2>/dev/null || true)
if [ -n "$gdal" ]; then
  echo "$gdal" | sed 's/$/: network\/ includes GDAL; reading and writing layers is streamlayer\/'"'"'s/'
  exit 1
fi
