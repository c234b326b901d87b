#pragma once

#include <string>

namespace vorantis {

/// A free name "Vorantis_TempFile" + number + `extension` (with its dot, or "" for none) in
/// `temporaryDirectory` (which ends with "/"; a run's own directory, see RunTests), trying the
/// numbers from 0 up. Whatever already has a name is left alone and its number skipped: it may
/// belong to someone else. The name is handed out as a new empty file that only this user can
/// read or write. Returns "" when no number is free.
std::string MakeTempFileName(const std::string& temporaryDirectory, const std::string& extension);

}  // namespace vorantis
