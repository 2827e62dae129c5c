// Part of streamlayer/, a library the tools share: stream layers made model networks.
// A failure of netbuild's work on a stream layer, reported as one line.
#ifndef STREAMLAYER_LAYER_ERROR_H_
#define STREAMLAYER_LAYER_ERROR_H_

#include <string>

struct stream_layer_error {
  std::string text;
  std::string message() const { return text; }
};

#endif  // STREAMLAYER_LAYER_ERROR_H_
