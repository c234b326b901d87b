#include "sources/path_helpers.h"

#include <algorithm>
#include <cctype>

namespace vorantis {

namespace {

bool SameText(std::string_view a, std::string_view b, bool ignoreCase) {
  if (a.size() != b.size()) return false;
  if (!ignoreCase) return a == b;
  return std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
    return std::toupper(x) == std::toupper(y);
  });
}

}  // namespace

std::string NormalizePath(std::string_view path, const PathStyle& style) {
  if (path.empty()) return "";
  std::string s = style.UnifySeparators(path);
  const char sep = style.Separator();
  // A relative path is normalised as if it stood below a root: its first directory can be
  // stepped out of like any other ("a/../b" is "b"), and a step above its start leaves nothing.
  const bool relative = style.IsRelative(s);
  if (relative) s.insert(s.begin(), sep);
  const std::string parentStep = {sep, '.', '.', sep};
  const std::string currentStep = {sep, '.', sep};
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] != sep) {
      ++i;
    } else if (s.compare(i, 4, parentStep) == 0) {
      if (i == 0) return "";
      std::size_t previous = s.rfind(sep, i - 1);
      if (previous == std::string::npos) return "";
      s.erase(previous, i + 3 - previous);
      i = previous;
    } else if (s.compare(i, 3, currentStep) == 0) {
      s.erase(i, 2);
    } else if (i > 0 && i + 1 < s.size() && s[i + 1] == sep) {
      // An empty component, which a parent step must not take for a directory. A double
      // separator at the start is a root (a UNC path) and stays.
      s.erase(i, 1);
    } else {
      ++i;
    }
  }
  if (relative) s.erase(0, 1);
  return s;
}

std::string MakeAbsolutePath(std::string_view base, std::string_view path, const PathStyle& style) {
  if (base.empty()) return NormalizePath(path, style);
  // The base is normalised together with the path, not on its own: a base with more
  // parent steps than directories must leave a relative path with nothing (""), not
  // turn into the root and name a file there.
  std::string b = style.UnifySeparators(base);
  if (b.back() != style.Separator()) b += style.Separator();
  return NormalizePath(style.Resolve(b, style.UnifySeparators(path)), style);
}

bool IsEqualFile(std::string_view a, std::string_view b, const PathStyle& style) {
  std::string na = NormalizePath(a, style);
  std::string nb = NormalizePath(b, style);
  if (na.empty() || nb.empty()) return false;
  return SameText(na, nb, style.IgnoresCase());
}

std::string MakeRelativePath(std::string_view base, std::string_view path, const PathStyle& style) {
  if (path.empty()) return "";
  const char sep = style.Separator();
  std::string b = NormalizePath(base, style);
  std::string p = NormalizePath(path, style);
  if (!style.SameRoot(b, p)) return p;
  if (b.empty() || b.back() != sep) b += sep;
  const std::string full = p;
  // The common part must end at a separator: /ab/ and /abc/x share only "/".
  for (std::size_t n = std::min(b.size(), p.size()); n >= 1; --n) {
    if (b[n - 1] == sep && SameText(std::string_view(b).substr(0, n),
                                    std::string_view(p).substr(0, n), style.IgnoresCase())) {
      b.erase(0, n);
      p.erase(0, n);
      break;
    }
  }
  std::size_t levels = std::count(b.begin(), b.end(), sep);
  if (levels > 3) return full;
  std::string result;
  for (std::size_t k = 0; k < levels; ++k) result += {'.', '.', sep};
  return result + p;
}

}  // namespace vorantis
