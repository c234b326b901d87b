/*
 * Implements the Windows PathStyle the path tests use: a backslash separator, forward slashes
 * turned into backslashes, case ignored, and roots matched by drive letter or UNC server name.
 * WindowsPathStyle builds one instance on its first call and hands out that same object each time.
 */
#include <algorithm>
#include <cctype>

#include "windows_path_style.h"

namespace vorantis {

namespace {

// A path is relative unless it is a UNC path (\\server\share), rooted on the base's
// drive (\dir) or carries a drive (C:...). Separators are unified before the path is
// classified, so C:/dir/x.kl is absolute too.
class WindowsStyle : public PathStyle {
 public:
  char Separator() const override { return '\\'; }

  std::string UnifySeparators(std::string_view path) const override {
    std::string s(path);
    std::replace(s.begin(), s.end(), '/', '\\');
    return s;
  }

  std::string Resolve(const std::string& base, const std::string& path) const override {
    if (path.find('\\') == std::string::npos) return base + path;
    if (path.starts_with("\\\\")) return path;
    if (path.starts_with('\\')) return base.substr(0, 2) + path;
    if (path.size() >= 2 && path[1] == ':') return path;
    return base + path;
  }

  bool SameRoot(std::string_view a, std::string_view b) const override {
    // Drive letters match without regard to case; a drive and a UNC path never share a root.
    if (HasDrive(a) && HasDrive(b)) return std::toupper(Byte(a[0])) == std::toupper(Byte(b[0]));
    if (a.starts_with("\\\\") && b.starts_with("\\\\")) return SameServer(a, b);
    return false;
  }

  bool IgnoresCase() const override { return true; }

  bool IsRelative(std::string_view path) const override {
    return !path.starts_with('\\') && !HasDrive(path);
  }

 private:
  static int Byte(char c) { return static_cast<unsigned char>(c); }
  static bool HasDrive(std::string_view p) { return p.size() >= 2 && p[1] == ':'; }

  static std::string_view Server(std::string_view unc) {
    std::size_t end = unc.find('\\', 2);
    return unc.substr(2, end == std::string_view::npos ? std::string_view::npos : end - 2);
  }

  static bool SameServer(std::string_view a, std::string_view b) {
    std::string_view sa = Server(a), sb = Server(b);
    return sa.size() == sb.size() &&
           std::equal(sa.begin(), sa.end(), sb.begin(), [](char x, char y) {
             return std::toupper(Byte(x)) == std::toupper(Byte(y));
           });
  }
};

}  // namespace

const PathStyle& WindowsPathStyle() {
  static const WindowsStyle style;
  return style;
}

}  // namespace vorantis
