#pragma once

#include <string>
#include <vector>

namespace vorantis {

/// Share `index` (from 1) of `count` of `files`: the files whose position in the sorted list,
/// counted from 0, leaves `index` - 1 when divided by `count`, in the order of `files`. The
/// shares of 1 to `count` hold every file exactly once, whatever order the files came in,
/// so that CI jobs whose shells list a pattern differently still split the same way.
std::vector<std::string> ShareOf(const std::vector<std::string>& files, int index, int count);

}  // namespace vorantis
