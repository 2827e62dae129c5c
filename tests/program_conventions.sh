#!/bin/sh
# The conventions every program shares, checked on the built program in an
# empty scratch folder:
#   program_conventions.sh help NAME PROGRAM VERSION
#     --help prints the help text on standard output and exits 0; --version
#     prints "NAME VERSION" and exits 0, nothing on standard error; a
#     command line that does not fit prints the usage line on standard output
#     and exits 255, after one line on standard error naming the fault and
#     "see NAME --help"; no file written.
#   program_conventions.sh manual PROGRAM PAGE
#     man renders the page without warnings, and the page says word for word
#     what --help says, plus the table formats. Skipped (77) without man,
#     unless COHO_REQUIRE_PEERS=1.
set -u
mode=$1
shift
# Paths as given, made absolute before the scratch folder becomes the
# working folder.
absolute() {
  case $1 in
    /*) echo "$1" ;;
    *) echo "$PWD/$1" ;;
  esac
}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# run ARG...: the program's status in $status, its output in out and err.
run() {
  "$program" "$@" >"$scratch/out" 2>"$scratch/err"
  status=$?
}

# words FILE: the words of a text, one a line. A word ending in "-" is
# joined to the next, as man may break a line after a hyphen.
words() {
  tr -s ' \t' '\n\n' <"$1" | awk 'NF { w = w $0; if (w !~ /-$/) { print w; w = "" } }
                                  END { if (w != "") print w }'
}

if [ "$mode" = help ]; then
  name=$1 program=$(absolute "$2") version=$3
  cd "$scratch" || exit 1
  run --help
  [ $status -eq 0 ] || fail "--help exits $status"
  [ -s err ] && fail "--help writes to standard error: $(cat err)"
  sed -n 2p out | grep -q "^  $name - " || fail "--help does not start with NAME, $name - ...: $(head -n 3 out)"
  for section in SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" EXAMPLE; do
    grep -qx "$section" out || fail "--help has no $section"
  done
  run --version
  [ $status -eq 0 ] || fail "--version exits $status"
  [ "$(cat out)" = "$name $version" ] || fail "--version prints \"$(cat out)\""
  [ -s err ] && fail "--version writes to standard error: $(cat err)"
  run --help --version
  [ $status -eq 255 ] || fail "a command line that does not fit exits $status"
  head -n 1 out | grep -qF "usage: $program " || fail "no usage line: $(cat out)"
  [ "$(wc -l <err)" -eq 1 ] && grep -qxE "($name: )?unknown option --help; see $name --help" err ||
    fail "a command line that does not fit does not say why on standard error: $(cat err)"
  [ "$(ls)" = "$(printf 'err\nout')" ] || fail "files left behind: $(ls)"
  exit 0
fi

program=$(absolute "$1") page=$(absolute "$2")
cd "$scratch" || exit 1
if ! command -v man >/dev/null; then
  [ "${COHO_REQUIRE_PEERS:-0}" = 1 ] && fail "man is not installed"
  echo "man is not installed; skipped" >&2
  exit 77
fi
LC_ALL=C MANWIDTH=80 man --warnings -l "$page" >rendered 2>warnings ||
  fail "man cannot render $page: $(cat warnings)"
[ -s warnings ] && fail "man warns about $page: $(cat warnings)"
grep -qx "TABLE FORMATS" rendered || fail "$page has no TABLE FORMATS"
# The page without its header and footer lines and its table formats.
sed '1d;$d' rendered | awk '/^[A-Z][A-Z ]*$/ { skip = ($0 == "TABLE FORMATS") } !skip' >page.txt
"$program" --help >help.txt
words page.txt >page.words
words help.txt >help.words
diff help.words page.words >words.diff || fail "--help and $page differ (< help, > page):
$(cat words.diff)"
