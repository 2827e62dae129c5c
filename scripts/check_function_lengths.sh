#!/bin/sh
# Checks that no function in a library or a tool folder is longer than 120
# lines, counted as clang-tidy's readability-function-size counts them: the
# line of the body's closing brace less the line of its opening brace. A
# lambda or a local class counts toward the function it stands in.
# Test code is exempt: tests/, bench/, fuzz/, *_test.cpp and the test
# support headers test_*.h; so is a generated file (one whose first five
# lines say it is generated and not to be edited).
#   scripts/check_function_lengths.sh [--list] [FILE...]
# With no FILE it reads every tracked C++ source (every one under the tree
# when it is not a git checkout). Prints one line per function that is too
# long, file:line: name is N lines (at most 120), and exits 1; silent and 0
# when every function fits. --list prints every function over the limit
# without failing, allow-listed or not.
# A function named in scripts/function_lengths_allowed.txt (file:name, one a
# line, # for comments) is let through while it stays too long; a name there
# whose function fits, or is gone, is reported as stale, so the list only
# shrinks.
# The reading is lexical, not a compiler's: comments, string and character
# literals (raw strings too) and preprocessor lines are blanked first, then
# the braces at namespace and class scope tell the function bodies apart
# from class bodies and initialisers.
set -eu
cd "$(dirname "$0")/.."
list=0
if [ "${1:-}" = "--list" ]; then
  list=1
  shift
fi
if [ $# -eq 0 ]; then
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    set -- $(git ls-files -- '*.cpp' '*.h' '*.cc' '*.hpp')
  else
    set -- $(find . -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.cc' -o -name '*.hpp' \) |
      sed 's@^\./@@' | sort)
  fi
fi
exec python3 - "$list" scripts/function_lengths_allowed.txt "$@" <<'PYTHON'
import re
import sys

LIMIT = 120
list_only = sys.argv[1] == "1"
allowed_path = sys.argv[2]
files = sys.argv[3:]


def exempt(path):
    base = path.rsplit("/", 1)[-1]
    return (re.match(r"(\./)?(tests|bench|fuzz)/", path) is not None
            or re.search(r"_test\.(cpp|cc)$", base) is not None
            or re.match(r"test_.*\.(h|hpp)$", base) is not None)


def generated(text):
    """Whether the file says in its first lines that it is generated."""
    head = "\n".join(text.split("\n", 5)[:5])
    return re.search(r"generated\b.*\bdo not edit", head, re.IGNORECASE) is not None


def blank(text):
    """The text with comments, literals and preprocessor lines turned into
    spaces, newlines kept, so that offsets and line numbers stay."""
    out = list(text)
    n = len(text)
    i = 0
    line_start = True

    def wipe(a, b):
        for k in range(a, b):
            if out[k] != "\n":
                out[k] = " "

    while i < n:
        c = text[i]
        if line_start and c == "#":
            j = i
            while j < n and text[j] != "\n":
                if text[j] == "\\" and j + 1 < n and text[j + 1] == "\n":
                    j += 2
                    continue
                if text.startswith("/*", j):
                    end = text.find("*/", j + 2)
                    j = n if end < 0 else end + 2
                    continue
                j += 1
            wipe(i, j)
            i = j
            continue
        if c == "\n":
            line_start = True
            i += 1
            continue
        if c in " \t\r\f\v":
            i += 1
            continue
        line_start = False
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            wipe(i, j)
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            wipe(i, j)
            i = j
        elif c == '"' and re.search(r"(?:\b|^)(?:u8|u|U|L)?R$", text[max(0, i - 3):i]):
            m = re.match(r'"([^ ()\\\t\n]{0,16})\(', text[i:])
            if m is None:
                raise SyntaxError("a raw string that does not open")
            close = ")" + m.group(1) + '"'
            j = text.find(close, i + len(m.group(0)))
            j = n if j < 0 else j + len(close)
            wipe(i + 1, j - 1)
            i = j
        elif c in "\"'":
            if c == "'" and i > 0 and re.match(r"[0-9A-Fa-f]", text[i - 1]) and \
                    re.search(r"\b[0-9][0-9A-Fa-fxXbB']*$", text[:i]):
                i += 1  # a digit separator
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            wipe(i + 1, j)
            i = j + 1
        else:
            i += 1
    return "".join(out)


def match_close(code, i):
    """The offset of the brace that closes the one at i."""
    depth = 0
    n = len(code)
    while i < n:
        c = code[i]
        if c == "{":
            depth += 1
        elif c == "}":
            depth -= 1
            if depth == 0:
                return i
        i += 1
    raise SyntaxError("a brace that does not close")


def top_level_colon(head):
    """The offset of a constructor's initialiser colon in head, or -1."""
    depth = 0
    for k, c in enumerate(head):
        if c in "([":
            depth += 1
        elif c in ")]":
            depth -= 1
        elif c == ":" and depth == 0:
            if head[k + 1:k + 2] == ":" or head[k - 1:k] == ":":
                continue
            if re.search(r"\b(public|private|protected)\s*$", head[:k]):
                continue
            return k
    return -1


def function_name(head):
    """The function's name in head, its text up to the body, and the offset
    of its last part (where clang-tidy places it)."""
    colon = top_level_colon(head)
    sig = head if colon < 0 else head[:colon]
    for m in re.finditer(r"((?:[A-Za-z_~][A-Za-z_0-9]*\s*(?:<[^;{}()]*?>)?\s*::\s*)*"
                         r"(?:operator\s*(?:\(\s*\)|[^\sA-Za-z_0-9(]+|[A-Za-z_][A-Za-z_0-9:<> ]*?)"
                         r"|~?[A-Za-z_][A-Za-z_0-9]*))\s*\(", sig):
        name = re.sub(r"\s+", "", m.group(1))
        if name.rsplit("::", 1)[-1] in ("decltype", "alignas", "__attribute__", "noexcept",
                                       "__declspec"):
            continue
        last = m.group(1).rfind("::")
        return name, m.start(1) + (0 if last < 0 else last + 2)
    return "(unnamed)", 0


# The end of a lambda's head: its introducer (after =, (, , or return) and
# what may follow it before the body.
LAMBDA = re.compile(r"(?:^|[=(,]|\breturn)\s*\[[^\[\]]*\]\s*(?:\((?:[^()]|\([^()]*\))*\))?"
                    r"\s*(?:mutable|constexpr|noexcept|->\s*[^{};=]*?)*\s*$")


def functions(code):
    """(name, line of its name, lines) of each function definition at
    namespace or class scope."""
    found = []
    n = len(code)

    def line_of(k):
        return code.count("\n", 0, k) + 1

    def scope(i, end):
        # Reads the declarations in code[i:end], a namespace or class body.
        start = i
        parens = 0
        while i < end:
            c = code[i]
            if c in "([":
                parens += 1
            elif c in ")]":
                parens -= 1
            elif c == ";":
                if parens == 0:
                    start = i + 1
            elif c == "}":
                raise SyntaxError("a closing brace with no opening one")
            elif c == "{":
                close = match_close(code, i)
                head = code[start:i]
                flat = " ".join(head.split())
                # Without attributes, whose parentheses are no parameter list.
                bare = re.sub(r"\[\[.*?\]\]", " ", flat)
                bare = re.sub(r"\b(alignas|__attribute__|__declspec)\s*\((?:[^()]|\([^()]*\))*\)",
                              " ", bare)
                if LAMBDA.search(flat):
                    brace_line = line_of(i)
                    named = re.findall(r"([A-Za-z_][A-Za-z_0-9]*)\s*=[^=]", flat)
                    found.append(((named[-1] if named else "") + "(lambda)",
                                  line_of(start + head.rfind("[")),
                                  line_of(close) - brace_line))
                    i = close
                elif parens > 0:
                    i = close  # a braced expression inside parentheses
                elif "(" not in bare and re.search(r"\b(namespace|extern)\b", bare):
                    scope(i + 1, close)
                    start = close + 1
                    i = close
                elif "(" not in bare and re.search(r"\b(class|struct|union)\b", bare):
                    scope(i + 1, close)
                    start = close + 1
                    i = close
                elif "(" not in bare or re.search(r"=\s*$", flat):
                    i = close  # an initialiser or an enumeration: the statement goes on
                elif (top_level_colon(flat) >= 0 and
                      re.search(r"[A-Za-z_0-9>]\s*$", flat) and
                      not re.search(r"\)\s*(const|noexcept|override|final|mutable|&|&&|\s)*$",
                                    flat)):
                    i = close  # a member's braced initialiser in a constructor
                else:
                    brace_line = line_of(i)
                    name, at = function_name(head)
                    found.append((name, line_of(start + at), line_of(close) - brace_line))
                    start = close + 1
                    i = close
            i += 1

    scope(0, n)
    return found


allowed = {}
try:
    with open(allowed_path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            entry = raw.split("#", 1)[0].strip()
            if entry:
                allowed[entry] = number
except FileNotFoundError:
    pass

bad = 0
long_ones = set()
for path in files:
    if exempt(path):
        continue
    try:
        with open(path, encoding="utf-8") as f:
            text = f.read()
        if generated(text):
            continue
        found = functions(blank(text))
    except (SyntaxError, UnicodeDecodeError, OSError) as error:
        print(f"{path}: cannot be read as C++ ({error})")
        bad = 1
        continue
    for name, line, lines in found:
        if lines <= LIMIT:
            continue
        key = f"{path}:{name}"
        long_ones.add(key)
        if list_only or key not in allowed:
            print(f"{path}:{line}: {name} is {lines} lines (at most {LIMIT})")
            if not list_only:
                bad = 1
if not list_only:
    for key, number in sorted(allowed.items(), key=lambda item: item[1]):
        if key not in long_ones and key.split(":", 1)[0] in files:
            print(f"{allowed_path}:{number}: {key} is no longer over {LIMIT} lines "
                  "(or is gone); remove it from the list")
            bad = 1
sys.exit(bad)
PYTHON
