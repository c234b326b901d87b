/*
 * Decides which tests of which input files take part in a run. Names are matched against wildcard
 * patterns ignoring ASCII case. ScanFileTests runs the source scanner with a TestNames collector
 * that keeps only test entries and can pass parser errors on. SelectTests builds, per file, a list
 * of excluded tests. KeepFailedTests later narrows such a selection to the tests a failure record
 * names, rescanning each file to turn that list into exclusions.
 */
#include "driver/test_selection.h"

#include <algorithm>
#include <optional>

#include "platform/wildcard.h"
#include "sources/generated_program.h"
#include "sources/scanner.h"

namespace vorantis {
namespace {

// Names are Korvalang identifiers, so ASCII letters are all there is to fold, whatever the
// locale says about other bytes.
std::string Upper(std::string_view text) {
  std::string upper(text);
  std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  });
  return upper;
}

// Takes the names of the "ProcedureUnit" tests and nothing else of a scan.
class TestNames : public TestEntryWriter, public ParserProblemReporter {
 public:
  explicit TestNames(ParserProblemReporter* errors) : errors_(errors) {}
  void WriteTestEntry(std::string_view kind, std::string_view name) override {
    // Only entries of kind "#Vorantis_Test" are collected; all other kinds are ignored.
    if (kind == "#Vorantis_Test") names.emplace_back(name);
  }
  void RecordParserError(std::string_view message, const std::string& testFile,
                         const std::string& file, int line) override {
    // With no reporter given, parser errors are dropped.
    if (errors_) errors_->RecordParserError(message, testFile, file, line);
  }
  void RecordParserWarning(std::string_view, const std::string&, const std::string&, int) override {
  }
  std::vector<std::string> names;

 private:
  ParserProblemReporter* errors_;
};

}  // namespace

bool MatchesTestPatterns(std::string_view name, const std::vector<std::string>& patterns) {
  const std::string upper = Upper(name);
  return std::any_of(patterns.begin(), patterns.end(), [&](const std::string& pattern) {
    std::string_view p = pattern;
    // Both sides are upper-cased and a trailing "()" is removed, so the pattern "calc*()" becomes
    // "CALC*" and matches "CalcTotal".
    if (p.ends_with("()")) p.remove_suffix(2);
    return MatchesWildcard(upper, Upper(p));
  });
}

void RemoveExcluded(std::vector<std::string>& names, const FileSelection& file) {
  std::erase_if(names, [&](const std::string& name) {
    // Here names are compared exactly and with case, unlike the pattern matching above.
    return std::ranges::find(file.excluded, name) != file.excluded.end();
  });
}

FileTests ScanFileTests(const std::string& path, ParserProblemReporter* errors) {
  TestNames scan(errors);
  ScanContext context;
  context.Reset(path, scan, scan);
  FileTests tests;
  tests.variants = kDefaultCompilerVariants;
  // A negative scan result marks the file unreadable; the names found up to that point are still
  // kept.
  tests.readable = ScanSourceFile(context, path, tests.variants, true) >= 0;
  tests.names = std::move(scan.names);
  tests.sources = std::move(context.ScannedFiles);
  return tests;
}

TestSelection SelectTests(const std::vector<std::string>& inputFiles,
                          const std::vector<std::string>& patterns,
                          const std::vector<std::string>& excludes) {
  TestSelection selection;
  // With empty `excludes`, any_of finds no match, so nothing is excluded by it.
  auto selected = [&](const std::string& name) {
    return (patterns.empty() || MatchesTestPatterns(name, patterns)) &&
           !MatchesTestPatterns(name, excludes);
  };
  for (const std::string& path : inputFiles) {
    // Without filters no file is scanned: each file takes part whole, and selectedTests stays 0.
    if (patterns.empty() && excludes.empty()) {
      selection.files.push_back({path, {}});
      continue;
    }
    const FileTests tests = ScanFileTests(path);
    FileSelection file{path, {}};
    for (const std::string& name : tests.names) {
      if (!selected(name)) file.excluded.push_back(name);
    }
    // A file with 5 tests, 2 of them excluded, adds 3.
    const int count = static_cast<int>(tests.names.size() - file.excluded.size());
    selection.selectedTests += count;
    // An unreadable file stays in the run even with no tests, so the run itself reports the read
    // problem.
    if (count > 0 || !tests.readable) selection.files.push_back(std::move(file));
  }
  return selection;
}

namespace {

// The file's tests that `failed` names; nullopt when a failure of it is no one test's.
std::optional<std::vector<std::string>> FailedTestsOf(const std::string& path,
                                                      const std::vector<FailedTest>& failed) {
  std::vector<std::string> names;
  for (const FailedTest& test : failed) {
    if (test.file != path) continue;
    // One whole-file entry for the path decides the result, wherever it stands in `failed`.
    if (test.test == kWholeFile) return std::nullopt;
    names.push_back(test.test);
  }
  return names;
}

}  // namespace

bool KeepFailedTests(TestSelection& selection, const std::vector<FailedTest>& failed) {
  std::vector<FileSelection> kept;
  for (const FileSelection& file : selection.files) {
    const auto names = FailedTestsOf(file.path, failed);
    // A whole-file failure keeps the file with its exclusions as they were.
    if (!names) {
      kept.push_back(file);
      continue;
    }
    // A file with no entry in `failed` is dropped.
    if (names->empty()) continue;
    FileSelection narrowed = file;
    const FileTests tests = ScanFileTests(file.path);
    // Every scanned test that is not named becomes excluded, without repeating an existing
    // exclusion.
    for (const std::string& name : tests.names) {
      if (std::ranges::find(*names, name) == names->end() &&
          std::ranges::find(narrowed.excluded, name) == narrowed.excluded.end())
        narrowed.excluded.push_back(name);
    }
    // The file stays only if at least one test is left: 4 tests with 4 exclusions drop it.
    if (narrowed.excluded.size() < tests.names.size()) kept.push_back(std::move(narrowed));
  }
  // When nothing would be left, `selection` is not touched.
  if (kept.empty()) return false;
  selection.files = std::move(kept);
  return true;
}

}  // namespace vorantis
