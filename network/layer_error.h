// Part of network/, a library the tools share: stream networks in the plane, without GDAL.
// A failure of the work on a stream layer or the network made of it (here
// and in streamlayer/), reported as one line.
#ifndef NETWORK_LAYER_ERROR_H_
#define NETWORK_LAYER_ERROR_H_

#include <string>

struct stream_layer_error {
  std::string text;
  std::string message() const { return text; }
};

#endif  // NETWORK_LAYER_ERROR_H_
