#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "run/run_events.h"

namespace vorantis {

/// How often each executable line of each source file ran, by path and line number.
using LineCounts = std::map<std::string, std::map<int, std::int64_t>>;

/// Adds the counts file of one launch (the toolchain's "korvalang-coverage 1" format) to
/// `counts`, its paths made normal. A file that is missing, empty (the program wrote none), of
/// another version or not whole adds nothing and returns false.
bool AddCountsFile(const std::string& path, LineCounts& counts);

/// The files under test of `all`, their paths relative to `baseDirectory`: every file but those
/// of `leftOut` (the test files, absolute), those below `runDirectory` (the generated program)
/// and the toolchain's residents (".res").
LineCounts FilesUnderTest(const LineCounts& all, const std::vector<std::string>& leftOut,
                          const std::string& runDirectory, const std::string& baseDirectory);

/// Each file's figures and the lines that never ran, in path order.
std::vector<FileCoverage> CoverageOf(const LineCounts& counts);

/// The executable lines of `files` and those that ran.
struct CoverageTotal {
  int lines = 0;
  int covered = 0;
};
CoverageTotal TotalOf(const std::vector<FileCoverage>& files);

/// "77.7 %": the share of `lines` that ran, to a tenth.
std::string PercentRun(int covered, int lines);

/// "412 of 530 lines (77.7 %) in 6 files".
std::string CoverageFigures(const std::vector<FileCoverage>& files);

}  // namespace vorantis
