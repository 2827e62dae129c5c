#!/bin/sh
# Makes sure the Debian packages named in the arguments are installed:
# installs the missing ones through apt-get when run as root, otherwise says
# exactly what to install and fails.
#   scripts/deps.sh [--optional] PACKAGE...
# With --optional, a user who is not root is only told what is missing.
set -eu
optional=false
if [ "${1:-}" = "--optional" ]; then
  optional=true
  shift
fi
missing=""
for package in "$@"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $package"
  fi
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" = 0 ]; then
  echo "installing:$missing" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq >&2
  # shellcheck disable=SC2086
  apt-get install -y -qq $missing >&2
elif $optional; then
  echo "not installed (the tests that need them are skipped):$missing" >&2
  echo "  install them with: sudo apt-get install -y$missing" >&2
else
  echo "missing packages; install them with:" >&2
  echo "  sudo apt-get install -y$missing" >&2
  exit 1
fi
