#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "report/failure_record.h"
#include "sources/scan_callouts.h"

namespace vorantis {

/// True when `name` (a test procedure's name as the scanner knows it) matches one of
/// `patterns`: "*" stands for any run of characters, "?" for one, letter case is ignored, and a
/// pattern may end in "()" as the console shows test names.
bool MatchesTestPatterns(std::string_view name, const std::vector<std::string>& patterns);

/// An input file that takes part in a run, and its tests that the run leaves out.
struct FileSelection {
  std::string path;
  std::vector<std::string> excluded;  ///< handed to the test program as "-I" exclusions
};

/// What "/TEST" and "/EXCLUDE" leave of a run's input files.
struct TestSelection {
  std::vector<FileSelection> files;  ///< in input order
  int selectedTests = 0;             ///< the tests that match, over all files
};

/// Removes from `names` those of `file.excluded`.
void RemoveExcluded(std::vector<std::string>& names, const FileSelection& file);

/// What a quiet scan of one input file finds: its "ProcedureUnit" tests and the compiler
/// variants it asks for (option strings, as the generated program's are).
struct FileTests {
  std::vector<std::string> names;
  std::vector<std::string> variants;
  bool readable = true;
  std::vector<std::string> sources{};  ///< the file and every file it includes, as read
};
/// The parser errors of the scan go to `errors` when it is given; warnings go nowhere.
FileTests ScanFileTests(const std::string& path, ParserProblemReporter* errors = nullptr);

/// Without patterns every input file takes part whole. With patterns each file is scanned for
/// its "ProcedureUnit" tests (quietly: the run's own scan reports its problems); a test is
/// selected when it matches one of `patterns` (or there are none) and none of `excludes`. A file
/// takes part when one of its tests is selected, or when it cannot be read, so that the run
/// reports that.
TestSelection SelectTests(const std::vector<std::string>& inputFiles,
                          const std::vector<std::string>& patterns,
                          const std::vector<std::string>& excludes);

/// Narrows `selection` to the tests that `failed` names, file by file over all its variants: a
/// file with a whole-file entry stays whole, one without any entry goes. Returns false, changing
/// nothing, when that would leave no file.
bool KeepFailedTests(TestSelection& selection, const std::vector<FailedTest>& failed);

}  // namespace vorantis
