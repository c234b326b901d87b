#pragma once

#include <string>
#include <vector>

/// Reads the list file at `path` into `entries`: one entry per line (lines end at CR,
/// LF or CR LF), spaces trimmed at both ends (tabs kept), empty lines and lines
/// starting with ";" skipped, a UTF-8 byte-order mark ignored. Returns false when the
/// file cannot be read.
bool ReadListFile(const std::string& path, std::vector<std::string>* entries);
