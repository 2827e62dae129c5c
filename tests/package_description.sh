#!/bin/sh
# The Debian package's description (as cpack reads it) names every program
# and tool that has a manual page, so that apt-cache show tells what the
# package brings.
#   tests/package_description.sh CPACK_CONFIG MAN_DIR
set -eu
description=$(sed -n 's/^set(CPACK_PACKAGE_DESCRIPTION "\(.*\)")$/\1/p' "$1")
[ -n "$description" ] || { echo "FAIL: no package description in $1" >&2; exit 1; }
status=0
for page in "$2"/*.1; do
  name=$(basename "$page" .1)
  printf '%s\n' "$description" | grep -qw "$name" ||
    { echo "FAIL: the package's description does not name $name" >&2; status=1; }
done
exit $status
