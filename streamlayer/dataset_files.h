// Part of streamlayer/, a library the tools share: stream layers made model networks.
// The files a GDAL dataset is read from, for the same-file guard of results.
#ifndef STREAMLAYER_DATASET_FILES_H_
#define STREAMLAYER_DATASET_FILES_H_

#include <string>
#include <vector>

class GDALDataset;

// path, then every other file GDAL names as part of the open dataset.
std::vector<std::string> dataset_files(GDALDataset& dataset, const std::string& path);

#endif  // STREAMLAYER_DATASET_FILES_H_
