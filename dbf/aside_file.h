// Files written aside: a result is written to a new file in the folder of
// its path and renamed onto the path only when complete, so that the path
// holds the old file or the whole new one. This is the naming of those
// files, shared by every writer of results (tables, pages, shapefiles).
#ifndef DBF_ASIDE_FILE_H_
#define DBF_ASIDE_FILE_H_

#include <string>

// Creates an empty file named ".<name>.<8 hex digits><suffix>", with name
// the file name of target, in target's folder (the current folder for a
// bare name), choosing digits that no file there has; returns its path, or
// "" when none can be created (a missing folder, or one that may not be
// written). The file gets the permissions any newly created file gets.
std::string create_file_beside(const std::string& target, const std::string& suffix);

#endif  // DBF_ASIDE_FILE_H_
