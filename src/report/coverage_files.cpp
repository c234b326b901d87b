/*
 * Turns per-file line hit counts into lcov tracefile or Cobertura XML text, built whole in memory
 * and written with a single WriteFileWhole call. Figures tallies listed lines and covered lines
 * for one file, one directory package or the whole run, and renders the rate attributes. Cobertura
 * output groups files into packages by parent directory, with one class per file carrying its own
 * line entries.
 */
#include "report/coverage_files.h"

#include <cstdio>
#include <filesystem>

#include "platform/files.h"
#include "report/xml_text.h"
#include "run/version_banner.h"

namespace vorantis {

namespace {

struct Figures {
  int lines = 0;
  int covered = 0;

  // Every listed line counts toward lines, even with zero hits; only a count above zero is
  // covered.
  void Add(const std::map<int, std::int64_t>& counts) {
    for (const auto& [line, count] : counts) {
      ++lines;
      if (count > 0) ++covered;
    }
  }
  void Add(const Figures& other) {
    lines += other.lines;
    covered += other.covered;
  }
  // Cobertura's readers take a file without lines as wholly covered.
  std::string Rate() const {
    char rate[32];
    // Four decimals: 3 covered of 4 lines gives "0.7500", and no lines gives "1.0000".
    std::snprintf(rate, sizeof rate, "%.4f",
                  lines > 0 ? static_cast<double>(covered) / lines : 1.0);
    return " line-rate=\"" + std::string(rate) + "\" branch-rate=\"0\" complexity=\"0\"";
  }
};

// The class name is the bare file name, while filename keeps the relative path: "src/a.cpp" gives
// name "a.cpp".
std::string ClassXml(const std::string& file, const std::map<int, std::int64_t>& counts) {
  Figures figures;
  figures.Add(counts);
  std::string xml =
      "        <class" + Attribute("name", std::filesystem::path(file).filename().string()) +
      Attribute("filename", file) + figures.Rate() + ">\n          <methods/>\n          <lines>\n";
  for (const auto& [line, count] : counts)
    xml += "            <line number=\"" + std::to_string(line) + "\" hits=\"" +
           std::to_string(count) + "\" branch=\"false\"/>\n";
  return xml + "          </lines>\n        </class>\n";
}

}  // namespace

bool WriteLcovFile(const std::string& path, const LineCounts& counts) {
  std::string text(kLcovStart);
  for (const auto& [file, lines] : counts) {
    Figures figures;
    figures.Add(lines);
    text += "SF:" + file + "\n";
    for (const auto& [line, count] : lines)
      text += "DA:" + std::to_string(line) + "," + std::to_string(count) + "\n";
    text += "LF:" + std::to_string(figures.lines) + "\nLH:" + std::to_string(figures.covered) +
            "\nend_of_record\n";
  }
  return WriteFileWhole(path, text);
}

// The files are in path order, so the files of a directory follow each other.
bool WriteCoberturaFile(const std::string& path, const LineCounts& counts,
                        const std::string& baseDirectory, std::int64_t timestamp) {
  // The map keeps packages sorted by directory; each holds its running figures and its
  // concatenated class XML.
  std::map<std::string, std::pair<Figures, std::string>> packages;
  Figures total;
  for (const auto& [file, lines] : counts) {
    std::string directory = std::filesystem::path(file).parent_path().string();
    // operator[] creates the package on a directory's first file; files with no directory go under
    // ".".
    auto& [figures, classes] = packages[directory.empty() ? "." : directory];
    Figures own;
    own.Add(lines);
    figures.Add(own);
    total.Add(own);
    classes += ClassXml(file, lines);
  }
  // The timestamp is written multiplied by 1000, so in milliseconds.
  std::string xml = std::string(kCoberturaStart) + total.Rate() + " lines-covered=\"" +
                    std::to_string(total.covered) + "\" lines-valid=\"" +
                    std::to_string(total.lines) + "\" branches-covered=\"0\" branches-valid=\"0\"" +
                    Attribute("version", VersionBanner()) + " timestamp=\"" +
                    std::to_string(timestamp * 1000) + "\">\n  <sources>\n    <source>" +
                    XmlText(baseDirectory) + "</source>\n  </sources>\n  <packages>\n";
  for (const auto& [name, package] : packages)
    xml += "    <package" + Attribute("name", name) + package.first.Rate() +
           ">\n      <classes>\n" + package.second + "      </classes>\n    </package>\n";
  return WriteFileWhole(path, xml + "  </packages>\n</coverage>\n");
}

}  // namespace vorantis
