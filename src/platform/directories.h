#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace vorantis {

/// One entry of a directory listing.
struct DirectoryEntry {
  std::string Name;          ///< the bare name, never "." or ".."
  bool IsDirectory = false;  ///< a directory, or a link to one
};

/// Lists the entries of `directory` whose names match the wildcard `pattern`
/// ("*" any run, "?" one character), sorted by name (byte order) so that every run
/// sees the same order. Returns false, with `entries` empty, when the directory
/// cannot be read.
bool ListDirectory(const std::string& directory, std::string_view pattern,
                   std::vector<DirectoryEntry>* entries);

/// Fills `identity` for `directory`. Returns false when it cannot be examined or is not
/// a directory.
bool IdentifyDirectory(const std::string& directory, FileIdentity* identity);

}  // namespace vorantis
