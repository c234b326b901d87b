#pragma once

#include <string>
#include <vector>

namespace vorantis {

/// Reads the list file at `path` into `entries`: one entry per line (lines end at CR,
/// LF or CR LF), spaces trimmed at both ends (tabs kept), empty lines and lines
/// starting with ";" skipped, a UTF-8 byte-order mark ignored. The list may come from a
/// pipe or a terminal, read to its end. Returns false when it cannot be read or is a
/// directory.
bool ReadListFile(const std::string& path, std::vector<std::string>* entries);

}  // namespace vorantis
