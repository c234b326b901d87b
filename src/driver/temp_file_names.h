#pragma once

#include <string>

/// A free name "Vorantis_TempFile" + number + `extension` (with its dot, or "" for none) in
/// `temporaryDirectory` (which ends with "/"), trying the numbers from 0 up. A file already of
/// that name is a leftover of an earlier run and is deleted; a name that cannot be freed (a
/// directory, a file that will not go) is skipped. The name is handed out as a new empty
/// file that only this user can read or write. Returns "" when no number is free.
std::string MakeTempFileName(const std::string& temporaryDirectory, const std::string& extension);
