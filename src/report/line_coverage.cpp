/*
 * Reads line-count files into per-file maps and turns them into coverage figures. AddCountsFile
 * parses a header, then sections opened by "file <path>" with "<line> <count>" lines, then "end";
 * it merges the counts only after a complete parse. FilesUnderTest drops files of the run
 * directory, resident files and left-out files, and re-keys the rest relative to a base.
 * CoverageOf, TotalOf, PercentRun and CoverageFigures then reduce, sum and format the results.
 */
#include "report/line_coverage.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/text.h"

namespace vorantis {

namespace {

constexpr std::string_view kCountsHeader = "korvalang-coverage 1";
constexpr std::string_view kFileStart = "file ";
// The toolchain's resident files, loaded before every program: the framework's, not the user's.
constexpr std::string_view kResidentEnding = ".res";

// "<line> <count>", both decimal; false for anything else.
bool ReadLineCount(std::string_view text, int& line, std::int64_t& count) {
  const std::size_t space = text.find(' ');
  if (space == std::string_view::npos) return false;
  const char* end = text.data() + text.size();
  const auto [lineStop, lineError] = std::from_chars(text.data(), text.data() + space, line);
  const auto [countStop, countError] = std::from_chars(text.data() + space + 1, end, count);
  return lineError == std::errc() && lineStop == text.data() + space && countError == std::errc() &&
         countStop == end && line > 0 && count >= 0;
}

std::string NormalPath(const std::string& path) {
  return std::filesystem::path(path).lexically_normal().string();
}

}  // namespace

// Read whole before anything is added, so that a file cut short adds nothing.
bool AddCountsFile(const std::string& path, LineCounts& counts) {
  std::ifstream file(path, std::ios::binary);
  std::string text;
  if (!std::getline(file, text) || text != kCountsHeader) return false;
  LineCounts read;
  std::map<int, std::int64_t>* section = nullptr;
  bool ended = false;
  while (!ended && std::getline(file, text)) {
    int line = 0;
    std::int64_t count = 0;
    if (text == "end") {
      ended = true;
    } else if (text.starts_with(kFileStart)) {
      // Paths are normalised so that different spellings of one file share a section; a repeated
      // section adds to the same map.
      section = &read[NormalPath(text.substr(kFileStart.size()))];
    } else if (!section || !ReadLineCount(text, line, count)) {
      // A count line before any file line, or any malformed line including a blank one, rejects
      // the whole file.
      return false;
    } else {
      (*section)[line] += count;
    }
  }
  // Without "end" the file counts as cut short and counts stays untouched; lines after "end" are
  // never read.
  if (!ended) return false;
  for (const auto& [file, lines] : read) {
    std::map<int, std::int64_t>& sum = counts[file];
    for (const auto& [line, count] : lines) sum[line] += count;
  }
  return true;
}

LineCounts FilesUnderTest(const LineCounts& all, const std::vector<std::string>& leftOut,
                          const std::string& runDirectory, const std::string& baseDirectory) {
  const std::string run = NormalPath(runDirectory);
  std::set<std::string> left;
  for (const std::string& file : leftOut) left.insert(NormalPath(file));
  // A base ending with "/" would leave an empty last element, which takes a ".." too.
  const std::filesystem::path base = std::filesystem::path(baseDirectory).parent_path();
  LineCounts kept;
  for (const auto& [file, lines] : all) {
    if (file.starts_with(run) || file.ends_with(kResidentEnding) || left.contains(file)) continue;
    const std::string shown = std::filesystem::path(file).lexically_relative(base).string();
    // lexically_relative gives an empty path when no relative path exists, and then the full path
    // is kept; files that map to one key are summed.
    std::map<int, std::int64_t>& sum = kept[shown.empty() ? file : shown];
    for (const auto& [line, count] : lines) sum[line] += count;
  }
  return kept;
}

std::vector<FileCoverage> CoverageOf(const LineCounts& counts) {
  std::vector<FileCoverage> files;
  for (const auto& [file, lines] : counts) {
    FileCoverage coverage{file, static_cast<int>(lines.size())};
    for (const auto& [line, count] : lines) {
      // A line with count 0 goes to neverRun, which comes out in ascending line order because the
      // inner map is ordered.
      if (count > 0)
        ++coverage.covered;
      else
        coverage.neverRun.push_back(line);
    }
    files.push_back(std::move(coverage));
  }
  return files;
}

CoverageTotal TotalOf(const std::vector<FileCoverage>& files) {
  CoverageTotal total;
  for (const FileCoverage& file : files) {
    total.lines += file.lines;
    total.covered += file.covered;
  }
  return total;
}

std::string PercentRun(int covered, int lines) {
  char percent[32];
  // Zero lines give 0.0 instead of dividing by zero; 3 of 8 gives "37.5 %".
  std::snprintf(percent, sizeof percent, "%.1f %%", lines > 0 ? 100.0 * covered / lines : 0.0);
  return percent;
}

std::string CoverageFigures(const std::vector<FileCoverage>& files) {
  // The structured binding takes CoverageTotal's members in declaration order, lines first and
  // then covered.
  const auto [lines, covered] = TotalOf(files);
  return std::to_string(covered) + " of " + std::to_string(lines) + " lines (" +
         PercentRun(covered, lines) + ") in " + Counted(files.size(), "file");
}

}  // namespace vorantis
