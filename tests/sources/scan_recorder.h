#pragma once

#include <string>
#include <vector>

#include "sources/scanner.h"
#include "support/temp_dir.h"

namespace vorantis {

using vorantis::test_support::TempDir;

/// Runs scans over files in a temporary directory and records what the scanner hands
/// out: test entries as "kind name", problems as "kind: message [file:line]" with the
/// file relative to the directory.
class ScanRecorder : public TestEntryWriter, public ParserProblemReporter {
 public:
  void WriteTestEntry(std::string_view kind, std::string_view name) override {
    entries.push_back(std::string(kind) + " " + std::string(name));
  }
  void RecordParserError(std::string_view message, const std::string& testFile,
                         const std::string& file, int line) override {
    Problem("error", message, testFile, file, line);
  }
  void RecordParserWarning(std::string_view message, const std::string& testFile,
                           const std::string& file, int line) override {
    Problem("warning", message, testFile, file, line);
  }

  /// Writes `source` as the test file "test.kl" and scans it with the default variants.
  int ScanText(std::string_view source) { return ScanFile(dir.Write("test.kl", source)); }

  int ScanFile(const std::string& path) {
    context.Reset(path, *this, *this);
    return ScanSourceFile(context, path, variants, true);
  }

  /// The assertions as "line:statement" (and "file@" before it for other files).
  std::vector<std::string> Assertions() const {
    std::vector<std::string> shown;
    for (const AssertionRecord& a : context.Assertions) {
      std::string file = Relative(a.File);
      shown.push_back((file == "test.kl" ? "" : file + "@") + std::to_string(a.Line) + ":" +
                      a.Statement);
    }
    return shown;
  }

  std::string Relative(const std::string& path) const {
    return path.starts_with(dir.Path()) ? path.substr(dir.Path().size()) : path;
  }

  TempDir dir;
  ScanContext context;
  std::vector<std::string> variants{"", " /UNICODE"};
  std::vector<std::string> entries;
  std::vector<std::string> problems;

 private:
  void Problem(const char* kind, std::string_view message, const std::string& testFile,
               const std::string& file, int line) {
    std::string shown = std::string(kind) + ": " + std::string(message) + " [" + Relative(file) +
                        ":" + std::to_string(line) + "]";
    if (testFile != context.TestFile) shown += " (wrong test file " + testFile + ")";
    problems.push_back(shown);
  }
};

}  // namespace vorantis
