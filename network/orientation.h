// Part of network/, a library the tools share: stream networks in the plane, without GDAL.
// Which way each reach flows. From outlets: every node gets its flow
// distance to the nearest outlet (the sum of LENGTH along the network), and
// each reach drains toward its end nearer an outlet. From elevations: each
// reach drains downhill.
#ifndef NETWORK_ORIENTATION_H_
#define NETWORK_ORIENTATION_H_

#include <cstdint>
#include <vector>

#include "network/reach_graph.h"

// What an orientation decided, reach by reach (table order).
struct Orientation {
  // 1 for a reach whose FNODE_ and TNODE_ are to be exchanged.
  std::vector<uint8_t> flip;
  // Reaches that no outlet reaches, ascending; left as they were.
  std::vector<int32_t> unreached;
  // Reaches whose two ends are equally far from an outlet (or equally high),
  // ascending; how each was decided is said where it was.
  std::vector<int32_t> ties;
  // Independent loops in the reached part: braids, side channels that
  // rejoin, reaches that start and end at one node, and rivers with two
  // mouths (the sea closes the loop).
  int64_t loops = 0;

  int64_t flipped() const;
};

// Orients every reach that a search from the outlet nodes reaches so that
// its TNODE_ is the end the search settled first: the end nearer an outlet,
// and at equal distance the one reached first (nodes at one distance are
// settled in ascending node value). Every reached node other than an outlet
// then drains, reach by reach, to an outlet, and no ring is formed. A reach
// whose two ends are one node is left as it was. Ties are reaches whose ends
// are at exactly the same distance. O(n log n).
// length: each reach's LENGTH, in metres as the topology table gives it (any
// one unit orients alike: only sums of lengths are compared).
// REQUIRES: length has one finite value >= 0 per reach; every outlet is a
// node of graph (duplicates allowed).
Orientation orient_from_outlets(const ReachGraph& graph, const std::vector<double>& length,
                                const std::vector<int32_t>& outlets);

// The node at the downstream end of outlet reach r: its end that no other
// reach touches; when neither end is touched, its TNODE_ end. -1 when both
// ends are joined to other reaches (the user must name the outlet node).
int32_t outlet_end(const ReachGraph& graph, int32_t r);

// Orients each reach downhill: flipped when its FNODE_ end lies lower than
// its TNODE_ end; a reach with equal elevations at both ends is a tie, left
// as it was. Nothing is unreached and no loops are counted. Elevations in
// any one unit (metres from an elevation model): only compared.
// REQUIRES: both vectors have one value per reach.
Orientation orient_downhill(const std::vector<double>& fnode_elevation,
                            const std::vector<double>& tnode_elevation);

// The river systems that spawnrun finds in the network once flip is
// applied: the reaches whose TNODE_ is the FNODE_ of no reach.
int64_t count_river_systems(const ReachGraph& graph, const std::vector<uint8_t>& flip);

#endif  // NETWORK_ORIENTATION_H_
