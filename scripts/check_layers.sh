#!/bin/sh
# Checks the layers of the source tree by its #include lines: the subsystems
# (dbf/, cmdline/, params/, spawnrun/, reachcap/) at the bottom, the libraries
# the tools share above them, the tool folders on top.
#   - nothing includes from a tool folder but the tool itself;
#   - program/, the entry skeleton, is included only by the tool folders, the
#     two programs' entry files (spawnrun/main.cpp, spawnrun/driver.*,
#     reachcap/main.cpp, reachcap/driver.*), tests and program/ itself;
#     library code that fails includes failure/ instead.
# Prints one line per include that breaks a rule and exits 1; silent and 0
# when the tree keeps its layers.
#   scripts/check_layers.sh
set -eu
cd "$(dirname "$0")/.."

# The tool folders: entry code, driver and manual page only. A new tool adds
# its folder here.
tools="cohocheck cohoreport cohosweep netbuild netorient tools"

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

includes | awk -v tools="$tools" '
  BEGIN {
    n = split(tools, list, " ")
    for (i = 1; i <= n; i++) tool[list[i]] = 1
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
    if (target == "program" && folder != "program" && !(folder in tool) && folder != "tests" &&
        base !~ /_test\.(cpp|cc)$/ &&
        file !~ /^(spawnrun|reachcap)\/(main\.cpp|driver\.(h|cpp))$/) {
      printf "%s:%s: library code includes %s, the entry skeleton; throw from failure/ instead\n", \
        file, line, header
      bad = 1
    }
  }
  END { exit bad }
'
