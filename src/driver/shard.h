#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vorantis {

/// The times an earlier run recorded for input files, in milliseconds, by absolute path.
using FileTimes = std::map<std::string, std::int64_t>;

/// Share `index` (from 1) of `count` of `files`, in the order of `files`. The files are dealt
/// out longest first, each to the share with the least time so far (on a tie the one with the
/// fewest files, then the lowest number); a file without a time in `times` counts as the median
/// of the times that `files` have there (0 when none has one), and files of equal time go in the
/// order of their paths. Without times, so, the files go round the shares in sorted order: each
/// file to the share of its position in the sorted list. The shares of 1 to `count` hold every
/// file exactly once, whatever order the files came in, so that CI jobs whose shells list a
/// pattern differently still split the same way.
std::vector<std::string> ShareOf(const std::vector<std::string>& files, int index, int count,
                                 const FileTimes& times = {});

}  // namespace vorantis
