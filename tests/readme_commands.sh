#!/bin/sh
# Runs every command of the README, in order, in a fresh clone of the
# repository after only its first set-up command (scripts/example.sh), as a
# newcomer would. The commands are taken from the README itself, so the
# check cannot drift from it: every code block whose first line starts with
# a command of the project (scripts/, examples/, build/, printf, parallel,
# cmake --install, (cd build) runs as one shell script, in the clone, with
# its exit status checked. Blocks of output, synopses with <placeholders>
# and lines for root (sudo, which change the machine) are not run.
#   tests/readme_commands.sh [REPOSITORY]   (default: this checkout)
set -eu
repository=$(cd "${1:-$(dirname "$0")/..}" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
git clone -q "$repository" "$scratch/clone"
cd "$scratch/clone"
export HOME="$scratch/home"
mkdir -p "$HOME"

# The README's code blocks (indented by four spaces or fenced), one file
# each, numbered in order.
awk -v out="$scratch/block" '
  function flush() { if (n > 0) close(file); n = 0 }
  /^```/ { if (fenced) { fenced = 0; flush() } else { fenced = 1; count++; file = out count } next }
  fenced { print > file; n++; next }
  /^    / && (previous_blank || inblock) {
    if (!inblock) { count++; file = out count; inblock = 1 }
    sub(/^    /, ""); print > file; n++; next
  }
  { if (inblock) { inblock = 0; flush() } previous_blank = ($0 ~ /^[[:space:]]*$/) }
' README.md

ran=0
for block in $(ls "$scratch"/block* 2>/dev/null | sort -V); do
  first=$(sed -n '1p' "$block")
  case $first in
    scripts/*|examples/*|build/*|printf*|parallel*|"cmake --install"*|"(cd build"*) ;;
    *) continue ;;
  esac
  # The first set-up command comes first, on its own; the test suite's
  # command (scripts/test.sh) is the second set-up command, run by CI.
  case $first in scripts/test.sh*) continue ;; esac
  printf "README: %s\n" "$first" >&2
  # A line for root changes the machine (installs a package): not run.
  sed -i '/^sudo /d' "$block"
  if ! sh -e "$block" >"$scratch/out" 2>&1; then
    cat "$scratch/out" >&2
    echo "FAIL: the README command above failed (block $(basename "$block"))" >&2
    exit 1
  fi
  ran=$((ran + 1))
done
[ "$ran" -gt 0 ] || { echo "FAIL: no command found in the README" >&2; exit 1; }
echo "README commands: $ran blocks ran" >&2
