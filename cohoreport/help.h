// The text of cohoreport --help; man/cohoreport.1 says the same at length.
#ifndef COHOREPORT_HELP_H_
#define COHOREPORT_HELP_H_

// Holds the whole help page as one raw string literal, so the line breaks, the indentation and the
// backslash in the example stay exactly as typed here. The text begins right after the opening
// parenthesis, which keeps a blank line from coming first, and it ends with a line feed. A closing
// parenthesis directly followed by a double quote ends the literal, so the text must never contain
// that pair. Because the array is inline, several source files can include this header and still
// share one definition. Its size is fixed when compiling and counts the terminating NUL.
inline constexpr char kCohoreportHelp[] =
    R"(cohoreport: makes one self-contained HTML page from the tables of a spawnrun run.

usage: cohoreport -s <cycle dbf> -o <per-arc dbf> -t <topology dbf>
                  [-l <stream lines shp>] [-x <sweep summary dbf>]
                  [-e <sensitivity dbf>] -r <report html>

The page needs no network and no other file; it opens in any current
browser. It shows:
  - the cycles: spawners and production per cycle as a line chart (the
    stage totals on request), linear or log scale, values on hover;
  - the basin map: every arc coloured by a per-arc field (SMOLT by default,
    any numeric field of the -o table on choice) in quantile classes, with
    a legend of class limits; hover or click shows an arc's ARC_ID and
    values; the wheel zooms, dragging pans;
  - the distribution of the chosen field over the arcs, and the twenty arcs
    that produce the most smolts (SMOLT x LENGTH);
  - with -e, the sensitivity ranking as a tornado chart; with -x, the spread
    of the Monte Carlo mean spawners (histogram, 5th, 50th, 95th percentile).

Options:
  -s <cycle dbf>      per-cycle table of spawnrun -s: CYCLE, REDD, FRY,
                      JUVENILE, SMOLT, PRODUCTION, SPAWNER (network totals,
                      fish)
  -o <per-arc dbf>    per-arc table of spawnrun -o: ARC_ID and numeric fields,
                      usually LENGTH (m) and REDD, FRY, JUVENILE, SMOLT (mean
                      densities over cycles 10 to 19, fish per m)
  -t <topology dbf>   topology table: ARC_ID, FNODE_, TNODE_, LENGTH (m)
  -l <stream lines shp>
                      polyline shapefile of the stream lines whose attribute
                      table has a numeric ARC_ID field; by default the .shp
                      beside the topology table (same name), if there is one.
                      Without lines the map is a schematic: each arc placed
                      by its flow distance from its outlet, main stems
                      straight, tributaries in lanes beside them
  -x <sweep summary dbf>
                      cohosweep summary: SCENARIO (baseline first), NUMBER,
                      SPAWNER_19, and the means over cycles 10 to 19 REDD,
                      FRY, JUVENILE, SMOLT, PRODUCTION, SPAWNER (fish); the
                      rows after the baseline are the Monte Carlo draws
  -e <sensitivity dbf>
                      cohosweep sensitivity table: NAME, BASE, LOW, HIGH,
                      SPAWN_BASE, SPAWN_LOW, SPAWN_HIGH, ELASTICITY, RANK
                      (1 = most sensitive)
  -r <report html>    the page to write; replaced only when the whole page is
                      written, and never one of the input files

Fields are found by name, in any order, with any further fields.

Exit status: 0 when the page was written (nothing is printed), 1 after a
one-line message on standard error, 255 when the command line does not fit
(the usage line is printed).

Example:
  cohoreport -s out/cycles.dbf -o out/population.dbf -t examples/topology.dbf \
             -l examples/streams.shp -r out/report.html
)";

#endif  // COHOREPORT_HELP_H_
