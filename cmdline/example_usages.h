// Part of cmdline/, the subsystem that checks command lines against a program's usage text.
// Two usage texts shaped like reachcap's and spawnrun's, for the tests of the
// command-line library: realistic command lines without linking the
// programs' own texts into a library's tests.
#ifndef CMDLINE_EXAMPLE_USAGES_H_
#define CMDLINE_EXAMPLE_USAGES_H_

// Three tables, the last one or more times.
inline constexpr char kThreeTableUsage[] =
    "\n\t-i <geomorphology dbf>\n\t-o <coho habitat dbf>\n\t-p <habparams dbf> [...]";

// Five tables, the last one or more times.
inline constexpr char kFiveTableUsage[] =
    "\n\t-t <topology dbf>\n\t-i <coho habitat dbf>\n\t-o <coho pop dbf>"
    "\n\t-s <scalar coho pop dbf>\n\t-p <coho pop params dbf> [...]";

#endif  // CMDLINE_EXAMPLE_USAGES_H_
