#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "run/run_settings.h"

namespace vorantis {

/// Appends the files an entry stands for to `settings.InputFiles` and returns how many. An
/// entry holding "*" or "?" is a pattern: the files (not directories) that match its last
/// component in the directory its other components name, sorted by name; a "**" component there
/// stands for any number of directories (also none), and "**" at the end for every file at any
/// depth. An entry naming a directory stands for every "*.kl" file below it. Both are walked
/// in name order, the files of a directory before those below it, and never into a hidden
/// directory (one whose name starts with "."), unless the entry names it; an unreadable directory
/// or no match adds nothing. Every directory searched for files is added to
/// `settings.InputDirectories` once. Any other entry is appended as
/// MakeAbsolutePath(BaseDirectory, entry), existing or not.
std::size_t AddInputEntry(RunSettings& settings, std::string_view entry);

/// Called once per directory before it is listed, with the directory; shows it and
/// handles pending window events. Returns true when the user asked to abort.
using ScanAbortCheck = std::function<bool(const std::string& directory)>;

/// Appends the files of `directory` (ending with "/") that match `pattern`, and with
/// `recursive` those of every subdirectory after them, depth first in name order.
/// A directory already on the current chain (a link back up) is not entered again.
/// Returns true when `abortRequested` said so; the files found until then stay.
bool ScanDirectory(RunSettings& settings, const std::string& directory, std::string_view pattern,
                   bool recursive, const ScanAbortCheck& abortRequested);

}  // namespace vorantis
