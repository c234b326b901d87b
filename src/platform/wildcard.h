#pragma once

#include <string_view>

namespace vorantis {

/// True when `name` matches `pattern`, where "*" stands for any run of characters
/// (also none) and "?" for exactly one byte; every other byte matches itself, case
/// counting. Runs in time proportional to name length times pattern length at worst.
bool MatchesWildcard(std::string_view name, std::string_view pattern);

}  // namespace vorantis
