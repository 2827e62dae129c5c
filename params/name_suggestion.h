// Part of params/, the subsystem of the NAME/VALUE parameter tables both models read.
// "Did you mean": the known parameter name closest to one that a table or a
// command line gives and no model reads, for the programs that point out
// such a name (cohocheck's findings, cohosweep's refusals).
#ifndef PARAMS_NAME_SUGGESTION_H_
#define PARAMS_NAME_SUGGESTION_H_

#include <string>
#include <vector>

// The candidate closest to name, blanks around name and case ignored, then
// by edit distance (an adjacent transposition is one edit), or "" when none
// is within max(2, length / 4) edits. The first of equally close ones wins.
std::string closest_name(const std::string& name, const std::vector<std::string>& candidates);

// "; did you mean \"x\"?" for the closest candidate, or "" when none is
// close: the tail that a message about an unknown name ends with.
std::string did_you_mean(const std::string& name, const std::vector<std::string>& candidates);

#endif  // PARAMS_NAME_SUGGESTION_H_
