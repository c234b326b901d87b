#pragma once

#include <string>
#include <string_view>

namespace vorantis {

/// The rules in which two path systems differ; the path helpers run the same
/// algorithms over either. The program uses PosixPathStyle(); the tests check the algorithms
/// with the Windows examples they were written for over a Windows style of their own.
class PathStyle {
 public:
  virtual ~PathStyle() = default;
  /// The separator the helpers produce and look for.
  virtual char Separator() const = 0;
  /// `path` with every accepted alternative separator turned into Separator().
  virtual std::string UnifySeparators(std::string_view path) const = 0;
  /// `path` (separators unified) placed on `base` (normalised, ending with the
  /// separator): joined when relative, rooted on the base's root, or unchanged.
  virtual std::string Resolve(const std::string& base, const std::string& path) const = 0;
  /// True when the normalised paths share a root, so one can be shown relative to the other.
  virtual bool SameRoot(std::string_view a, std::string_view b) const = 0;
  /// True when letter case does not tell paths apart.
  virtual bool IgnoresCase() const = 0;
  /// True when `path` (separators unified) has no root: it names a place only below a base.
  virtual bool IsRelative(std::string_view path) const = 0;
};

/// "/" separators, "/" root, case-sensitive; a backslash is an ordinary character.
const PathStyle& PosixPathStyle();

}  // namespace vorantis
