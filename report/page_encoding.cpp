/*
 * Packs columns of numbers and stream lines into short byte strings, and turns bytes into base64
 * text. encode_column stores scaled integers when that loses nothing and whole doubles otherwise;
 * encode_lines rounds points to a grid and stores the steps between them, arc by arc. Both write
 * their integers with append_varint. The bytes cannot be read alone: a decoder also needs the
 * values returned beside them, such as the offset and decimals or the grid's corner and cell.
 */
#include "report/page_encoding.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

// Seven bits to a byte, lowest first, the high bit set while more follow: 300 becomes AC 02. Zero
// still takes one byte.
void append_varint(uint64_t value, std::string& out) {
  while (value >= 0x80) {
    out += char((value & 0x7F) | 0x80);
    value >>= 7;
  }
  out += char(value);
}

std::string base64(const std::string& bytes) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // Through uint8_t, since a negative char would spread its sign over the other bytes.
    const uint32_t v = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 |
                       uint32_t(uint8_t(bytes[i + 2]));
    out += kDigits[v >> 18];
    out += kDigits[(v >> 12) & 63];
    out += kDigits[(v >> 6) & 63];
    out += kDigits[v & 63];
  }
  // One byte left gives two digits and "==", two give three digits and "=": the lone byte "A"
  // becomes "QQ==".
  if (i < bytes.size()) {
    const bool two = i + 1 < bytes.size();
    const uint32_t v =
        uint32_t(uint8_t(bytes[i])) << 16 | (two ? uint32_t(uint8_t(bytes[i + 1])) << 8 : 0);
    out += kDigits[v >> 18];
    out += kDigits[(v >> 12) & 63];
    out += two ? kDigits[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

namespace {

// Largest integer below which every integer is a double.
constexpr double kExactIntegers = 9007199254740992.0;  // 2^53

}  // namespace

EncodedColumn encode_column(const std::vector<double>& values, int decimals) {
  EncodedColumn column;
  if (decimals >= 0 && decimals <= 15) {
    const double scale = std::pow(10.0, decimals);
    std::vector<int64_t> scaled(values.size());
    bool exact = true;
    for (size_t i = 0; i < values.size() && exact; ++i) {
      // With two decimals 0.12 gives 12, and 12 / 100 is 0.12 again; 0.125 gives 13, which is not,
      // and sends the whole column to the raw form. So does a NaN, which equals nothing.
      const double s = std::round(values[i] * scale);
      // Exact when dividing back gives the very same double.
      exact = std::fabs(s) < kExactIntegers && s / scale == values[i];
      // Converting a NaN or a huge double to an integer is undefined, hence the 0.
      scaled[i] = exact ? int64_t(s) : 0;
    }
    if (exact) {
      column.scaled = true;
      column.decimals = decimals;
      // Taking off the smallest leaves no negative number for the varints and keeps them short:
      // 120 and 125 are stored as 0 and 5.
      column.offset = values.empty() ? 0 : *std::min_element(scaled.begin(), scaled.end());
      column.bytes.reserve(values.size() * 3);
      for (int64_t s : scaled) append_varint(uint64_t(s - column.offset), column.bytes);
      return column;
    }
  }
  // Raw form: eight bytes a value, lowest first by shifting, whatever the machine's own byte
  // order.
  column.bytes.resize(values.size() * 8);
  for (size_t i = 0; i < values.size(); ++i) {
    uint64_t bits;
    std::memcpy(&bits, &values[i], 8);
    for (int b = 0; b < 8; ++b) column.bytes[i * 8 + size_t(b)] = char(bits >> (8 * b));
  }
  return column;
}

EncodedLines encode_lines(const LineParts& lines, const std::vector<double>& arc_id,
                          int64_t grid_max) {
  EncodedLines encoded;
  const std::vector<double>& xs = lines.x;
  const std::vector<double>& ys = lines.y;
  double max_x = 0, max_y = 0;
  if (!xs.empty()) {
    encoded.min_x = *std::min_element(xs.begin(), xs.end());
    encoded.min_y = *std::min_element(ys.begin(), ys.end());
    max_x = *std::max_element(xs.begin(), xs.end());
    max_y = *std::max_element(ys.begin(), ys.end());
  }
  const double extent = std::max(max_x - encoded.min_x, max_y - encoded.min_y);
  // The longer side sets one cell for both axes, which keeps the map's shape: 1000 by 400 with
  // grid_max 100 gives cells of 10 and y up to 40. No extent gives 1, to avoid dividing by zero.
  encoded.cell = extent > 0 ? extent / double(grid_max) : 1;
  // Coordinates further apart than a double holds (-1e308 and 1e308): the
  // cell from sides divided first, and every offset kept on the grid below.
  if (!std::isfinite(extent)) {
    encoded.cell = std::max(max_x / double(grid_max) - encoded.min_x / double(grid_max),
                            max_y / double(grid_max) - encoded.min_y / double(grid_max));
  }
  // A point's grid step. REQUIRES: finite coordinates (the reader refuses
  // others).
  const auto on_grid = [&](double offset) {
    // An offset that overflowed to infinity ends on the last grid step.
    return std::llround(std::min(offset / encoded.cell, double(grid_max)));
  };

  // Arcs by ARC_ID (first of equal ones), then each line's arc.
  std::vector<uint32_t> by_id(arc_id.size());
  std::iota(by_id.begin(), by_id.end(), 0u);
  std::stable_sort(by_id.begin(), by_id.end(),
                   [&](uint32_t a, uint32_t b) { return arc_id[a] < arc_id[b]; });
  std::vector<uint32_t> line_count(arc_id.size() + 1, 0);
  std::vector<int64_t> line_arc(lines.size(), -1);
  for (size_t l = 0; l < size_t(lines.size()); ++l) {
    const double id = lines.arc_id[l];
    // Finds the first of equal ids, so with duplicates the earliest arc gets all the lines.
    auto it = std::lower_bound(by_id.begin(), by_id.end(), id,
                               [&](uint32_t a, double v) { return arc_id[a] < v; });
    if (it == by_id.end() || arc_id[*it] != id) {
      ++encoded.lines_without_arc;
      continue;
    }
    line_arc[l] = *it;
    // Counted one slot up, so that the sums below turn slot k into the start of arc k and slot k +
    // 1 into its end: counts 2, 0, 1 become 0, 2, 2, 3.
    ++line_count[*it + 1];
  }
  // Lines grouped by arc (counting sort), in their own order within an arc.
  for (size_t k = 0; k < arc_id.size(); ++k) line_count[k + 1] += line_count[k];
  std::vector<uint32_t> order(line_count.back());
  {
    // A copy to advance, as the starts are needed again when writing.
    std::vector<uint32_t> fill(line_count.begin(), line_count.end() - 1);
    for (size_t l = 0; l < size_t(lines.size()); ++l) {
      if (line_arc[l] >= 0) order[fill[size_t(line_arc[l])]++] = uint32_t(l);
    }
  }

  std::string& out = encoded.bytes;
  out.reserve(arc_id.size() * 12);
  // Carried on from line to line and arc to arc, never reset; a decoder must do the same.
  int64_t last_x = 0, last_y = 0;
  std::vector<int64_t> gx, gy;  // one line's grid points, reused
  for (size_t k = 0; k < arc_id.size(); ++k) {
    const uint32_t first = line_count[k], end = line_count[k + 1];
    if (first == end) ++encoded.arcs_without_line;
    // Written for an arc without lines too: the bytes hold no ids, and an arc is known by its
    // place.
    append_varint(end - first, out);
    for (uint32_t j = first; j < end; ++j) {
      const size_t l = order[j];
      gx.clear();
      gy.clear();
      for (size_t p = lines.begin(l); p < size_t(lines.end(l)); ++p) {
        const int64_t qx = on_grid(xs[p] - encoded.min_x);
        const int64_t qy = on_grid(ys[p] - encoded.min_y);
        if (!gx.empty() && qx == gx.back() && qy == gy.back()) continue;
        gx.push_back(qx);
        gy.push_back(qy);
      }
      // A line that shrank to one grid point keeps two, so that it still has a segment.
      if (gx.size() == 1) {
        gx.push_back(gx[0]);
        gy.push_back(gy[0]);
      }
      append_varint(gx.size(), out);
      ++encoded.lines;
      encoded.points += gx.size();
      for (size_t p = 0; p < gx.size(); ++p) {
        // Steps can be negative, and append_varint takes only unsigned values.
        append_varint(zigzag(gx[p] - last_x), out);
        append_varint(zigzag(gy[p] - last_y), out);
        last_x = gx[p];
        last_y = gy[p];
      }
    }
  }
  return encoded;
}
