// Part of spawnrun/, the subsystem of the stream network and the life-cycle model (spawnrun).
// ArcVector: one value per arc of a stream network, in network order.
#ifndef SPAWNRUN_ARC_VECTOR_H_
#define SPAWNRUN_ARC_VECTOR_H_

#include <cstddef>
#include <vector>

#include "spawnrun/arc_array.h"
#include "spawnrun/stream_network.h"

// Element i belongs to the arc at position i. Refers to its network without
// owning it; the network must outlive the vector and must not be moved.
template <class T>
class ArcVector {
 public:
  // One copy of fill per arc of network.
  ArcVector(const StreamNetwork& network, const T& fill)
      : network_(&network), elements_(network.size(), fill) {}

  const StreamNetwork& network() const { return *network_; }

  // The element of the arc at position i, unchecked.
  T& operator[](std::size_t i) { return elements_[i]; }
  const T& operator[](std::size_t i) const { return elements_[i]; }

  std::size_t size() const { return elements_.size(); }
  T* data() { return elements_.data(); }
  const T* data() const { return elements_.data(); }
  typename ArcArray<T>::iterator begin() { return elements_.begin(); }
  typename ArcArray<T>::iterator end() { return elements_.end(); }
  typename ArcArray<T>::const_iterator begin() const { return elements_.begin(); }
  typename ArcArray<T>::const_iterator end() const { return elements_.end(); }

 private:
  const StreamNetwork* network_;
  ArcArray<T> elements_;
};

#endif  // SPAWNRUN_ARC_VECTOR_H_
