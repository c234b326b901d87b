#pragma once

#include <string>
#include <string_view>

#include "sources/path_style.h"

namespace vorantis {

/// Removes "./" and "dir/../" steps and empty components (with the style's separator; a
/// double separator at the start stays, as the root of a UNC path). Returns "" for an empty
/// path and for a path with more parent steps than directories, a relative one included.
/// Case and a trailing "." or ".." without separator are left alone.
std::string NormalizePath(std::string_view path, const PathStyle& style = PosixPathStyle());

/// `path` resolved against the directory `base` and normalised; an absolute path stays
/// as it is. With an empty base, only normalises.
std::string MakeAbsolutePath(std::string_view base, std::string_view path,
                             const PathStyle& style = PosixPathStyle());

/// True when both paths normalise to the same non-empty text (ignoring case where the
/// style does). Two empty paths are not equal.
bool IsEqualFile(std::string_view a, std::string_view b, const PathStyle& style = PosixPathStyle());

/// `path` as shown to the user: relative to the directory `base` when they share a root
/// and at most three parent steps lead there, else the normalised path.
std::string MakeRelativePath(std::string_view base, std::string_view path,
                             const PathStyle& style = PosixPathStyle());

}  // namespace vorantis
