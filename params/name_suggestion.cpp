/*
 * Finds the known name nearest to a mistyped one. closest_name trims spaces, lower-cases both
 * sides and keeps the candidate with the smallest edit distance; did_you_mean wraps that answer in
 * message text.
 */
#include "params/name_suggestion.h"

#include <algorithm>
#include <cctype>

namespace {

std::string lower(std::string text) {
  // tolower is undefined for negative values, which a plain char can hold, hence the cast.
  for (char& ch : text) ch = char(std::tolower(static_cast<unsigned char>(ch)));
  return text;
}

// Edit distance with adjacent transpositions counted as one edit.
std::size_t distance(const std::string& a, const std::string& b) {
  const std::size_t n = a.size(), m = b.size();
  // d[i][j] is the distance between the first i letters of a and the first j of b.
  std::vector<std::vector<std::size_t>> d(n + 1, std::vector<std::size_t>(m + 1));
  for (std::size_t i = 0; i <= n; ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= m; ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= n; ++i) {
    for (std::size_t j = 1; j <= m; ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      // Swapped neighbours, "vr" against "rv", cost one edit instead of two.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[n][m];
}

}  // namespace

std::string closest_name(const std::string& name, const std::vector<std::string>& candidates) {
  // Blanks around a name are a common slip of the hand.
  const std::size_t begin = name.find_first_not_of(' ');
  const std::string bare = lower(begin == std::string::npos
                                     ? std::string()
                                     : name.substr(begin, name.find_last_not_of(' ') + 1 - begin));
  if (bare.empty()) return "";
  std::string best;
  // Starts one past the limit, so the strict comparison below admits the limit itself: 13 letters
  // allow 3 edits, and the start is 4.
  std::size_t best_distance = std::max<std::size_t>(2, bare.size() / 4) + 1;
  for (const std::string& candidate : candidates) {
    const std::size_t d = distance(bare, lower(candidate));
    if (d < best_distance) {
      best_distance = d;
      best = candidate;
    }
  }
  return best;
}

std::string did_you_mean(const std::string& name, const std::vector<std::string>& candidates) {
  const std::string close = closest_name(name, candidates);
  return close.empty() ? "" : "; did you mean \"" + close + "\"?";
}
