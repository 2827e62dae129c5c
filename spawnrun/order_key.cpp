/*
 * Sorts rows by unsigned key, lowest byte first, with all eight histograms counted up front; they
 * stay valid because passes only reorder items.
 */
#include "spawnrun/order_key.h"

#include <cstddef>
#include <utility>

void stable_sort_by_key(std::vector<Keyed>& items) {
  std::size_t histogram[8][256] = {};
  for (const Keyed& item : items) {
    for (int b = 0; b < 8; ++b) ++histogram[b][(item.key >> (8 * b)) & 0xff];
  }
  std::vector<Keyed> buffer(items.size());
  for (int b = 0; b < 8; ++b) {
    std::size_t* counts = histogram[b];
    if (items.empty() || counts[(items[0].key >> (8 * b)) & 0xff] == items.size()) continue;
    std::size_t start = 0;
    // Counts become start positions: 2, 0, 3 turn into 0, 2, 2.
    for (int v = 0; v < 256; ++v) start += std::exchange(counts[v], start);
    for (const Keyed& item : items) buffer[counts[(item.key >> (8 * b)) & 0xff]++] = item;
    items.swap(buffer);
  }
}
