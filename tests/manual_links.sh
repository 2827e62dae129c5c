#!/bin/sh
# The manual pages in MAN_FOLDER agree with each other: their SEE ALSO
# sections link both ways (when one program's page names another of ours,
# that page names it back; every name is one of our pages or a command from
# outside that the page works with: parallel), and an option of another
# program a page mentions ("cohosweep \-a") is one that program's page sets
# in bold as its own. SPAWNER_KL is described in the same words on every
# page that lists it (spawnrun(1) says how the run uses it).
#   manual_links.sh MAN_FOLDER
set -u
folder=$1
outside="parallel"
status=0
# links PAGE: the names of its SEE ALSO section, one a line.
links() {
  sed -n '/^\.SH SEE ALSO/,/^\.SH/p' "$1" | sed -n 's/^\.BR \([a-z0-9]*\) (1),\{0,1\}$/\1/p'
}
for page in "$folder"/*.1; do
  name=$(basename "$page" .1)
  [ -n "$(links "$page")" ] || { echo "FAIL: $name.1 has no SEE ALSO links" >&2; status=1; }
  for other in $(links "$page"); do
    if [ -f "$folder/$other.1" ]; then
      links "$folder/$other.1" | grep -qx "$name" ||
        { echo "FAIL: $name.1 links $other, $other.1 does not link $name" >&2; status=1; }
    else
      echo "$outside" | tr ' ' '\n' | grep -qx "$other" ||
        { echo "FAIL: $name.1 links $other, which has no page" >&2; status=1; }
    fi
  done
done
ours=$(for page in "$folder"/*.1; do basename "$page" .1; done | paste -sd'|' -)
for page in "$folder"/*.1; do
  name=$(basename "$page" .1)
  for mention in $(grep -ohE "($ours) \\\\-[a-zA-Z]+" "$page" | tr ' ' '='); do
    program=${mention%%=*} option=${mention#*=}
    grep -qE "^\.(B|BI|BR|RB) .*\\$option([^a-zA-Z]|\$)" "$folder/$program.1" ||
      { echo "FAIL: $name.1 mentions $program $option, which $program.1 does not declare" >&2; status=1; }
  done
done
for line in $(grep -h '^SPAWNER_KL  [a-z]' "$folder"/*.1 | tr ' ' '='); do
  case $line in
    SPAWNER_KL==spawning=capacity,=redds=per=m=of=LENGTH*) ;;
    *) echo "FAIL: SPAWNER_KL described otherwise: $line" | tr '=' ' ' >&2; status=1 ;;
  esac
done
exit $status
