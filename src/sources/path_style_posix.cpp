/*
 * Implements the POSIX path rules behind PathStyle: a single '/' separator, case-sensitive names,
 * and absolute paths marked by a leading '/'. PosixPathStyle hands out one shared instance.
 */
#include "sources/path_style.h"

namespace vorantis {

namespace {

class PosixStyle : public PathStyle {
 public:
  char Separator() const override { return '/'; }
  std::string UnifySeparators(std::string_view path) const override { return std::string(path); }

  std::string Resolve(const std::string& base, const std::string& path) const override {
    // No separator is inserted, so base must end in '/': "inc/" + "a.pb" gives "inc/a.pb".
    return path.starts_with('/') ? path : base + path;
  }

  bool SameRoot(std::string_view a, std::string_view b) const override {
    // Two relative paths never share a root.
    return a.starts_with('/') && b.starts_with('/');
  }

  bool IgnoresCase() const override { return false; }

  bool IsRelative(std::string_view path) const override { return !path.starts_with('/'); }
};

}  // namespace

const PathStyle& PosixPathStyle() {
  static const PosixStyle style;
  return style;
}

}  // namespace vorantis
