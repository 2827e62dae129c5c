#!/bin/sh
# Fails with one line saying what to do when the user cannot write one of the
# named folders or anything in it, as happens after a run with sudo left them
# owned by root. Folders that do not exist yet are fine.
#   scripts/writable.sh FOLDER...
set -eu
for folder in "$@"; do
  [ -e "$folder" ] || continue
  blocked=$(find "$folder" ! -writable -print -quit 2>/dev/null || echo "$folder")
  if [ -n "$blocked" ]; then
    echo "cannot write $blocked (left by a run as root?); make $folder yours with:" \
      "sudo chown -R $(id -un): $folder" >&2
    exit 1
  fi
done
