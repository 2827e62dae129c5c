// Part of report/, a library the tools share: the report page of a run (cohoreport).
// The compact forms in which the report carries per-arc data to the page's
// script (page/report.js decodes them): numbers as variable-length
// integers, lines as quantised coordinates, all in base64 text.
//
// VARINT: an unsigned integer in groups of 7 bits, lowest first, each byte's
// high bit set when more follow (0..127 take one byte, up to 16383 two).
// ZIGZAG: a signed integer as an unsigned one, 0, -1, 1, -2 .. as 0, 1, 2, 3.
#ifndef REPORT_PAGE_ENCODING_H_
#define REPORT_PAGE_ENCODING_H_

#include <cstdint>
#include <string>
#include <vector>

#include "network/line_parts.h"

void append_varint(uint64_t value, std::string& out);
inline uint64_t zigzag(int64_t v) { return (uint64_t(v) << 1) ^ uint64_t(v >> 63); }

// base64 (RFC 4648, with padding) of bytes.
std::string base64(const std::string& bytes);

// A column of numbers, in one of two forms:
// - scaled: every value v is an integer n / 10^decimals exactly as a table
//   text of that many decimals reads, stored as VARINT(n - offset); the page
//   gets back the very double the table gave (n / 10^decimals).
// - doubles: 8 bytes each, IEEE little-endian; for values that are not
//   such texts (F fields, NaN) or too large for 2^53.
struct EncodedColumn {
  bool scaled = false;
  int decimals = 0;
  int64_t offset = 0;
  std::string bytes;
};

// Encodes values, trying the scaled form with decimals (0 to 15) first.
EncodedColumn encode_column(const std::vector<double>& values, int decimals);

// The lines of each arc on a square grid of 0 .. grid_max in both axes.
struct EncodedLines {
  double min_x = 0, min_y = 0;
  double cell = 1;  // size of one grid step, in the lines' units
  size_t arcs_without_line = 0;
  size_t lines_without_arc = 0;
  size_t lines = 0;   // lines stored
  size_t points = 0;  // points stored
  std::string bytes;
};

// For each arc (arc_id[k], k in table order): VARINT(number of lines); per
// line VARINT(number of points), then each point as ZIGZAG VARINT of its
// grid x and y minus those of the point before (of any line; the first
// from 0, 0). Points are rounded to the grid, which spans the larger side
// of the lines' bounding box in grid_max steps; a point on the same grid
// cell as the one before it in its line is left out, down to two per line.
// A line joins the first arc of its ARC_ID; lines whose ARC_ID no arc has
// are counted, not stored.
EncodedLines encode_lines(const LineParts& lines, const std::vector<double>& arc_id,
                          int64_t grid_max);

#endif  // REPORT_PAGE_ENCODING_H_
