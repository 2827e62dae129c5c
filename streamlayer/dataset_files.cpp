/*
 * Copies the open dataset's file names from GDAL behind the given path, which may therefore appear
 * twice.
 */
#include "streamlayer/dataset_files.h"

#include <gdal_priv.h>

std::vector<std::string> dataset_files(GDALDataset& dataset, const std::string& path) {
  std::vector<std::string> files{path};
  char** list = dataset.GetFileList();
  for (char** name = list; name != nullptr && *name != nullptr; ++name) files.push_back(*name);
  CSLDestroy(list);
  return files;
}
