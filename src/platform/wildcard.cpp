#include "platform/wildcard.h"

namespace vorantis {

bool MatchesWildcard(std::string_view name, std::string_view pattern) {
  // Greedy match with one backtrack point: on a mismatch, the last "*" swallows one
  // more character. That is enough for "*" and "?" and never goes exponential. A "*" of the
  // pattern is a wildcard first, also where the name holds a "*" too.
  std::size_t n = 0, p = 0;
  std::size_t starAt = std::string_view::npos, resumeAt = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starAt = p++;
      resumeAt = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++n;
      ++p;
    } else if (starAt != std::string_view::npos) {
      p = starAt + 1;
      n = ++resumeAt;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace vorantis
