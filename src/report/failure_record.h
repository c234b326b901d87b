#pragma once

#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "run/run_listener.h"

namespace vorantis {

/// A test of an input file's compiler variant that failed or did not finish in a run; the test
/// kWholeFile stands for a failure that is no one test's (a compile or parser error, a failed
/// launch, a start-up or shut-down procedure), the variant "" for all variants.
struct FailedTest {
  std::string file;  ///< the input file, as the run holds it
  std::string variant;
  std::string test;
  auto operator<=>(const FailedTest&) const = default;
};

inline constexpr std::string_view kWholeFile = "*";

/// What reading a record of failed tests found.
enum class RecordStatus { Read, Missing, Unreadable };

/// The record of the failed tests of the runs in `baseDirectory` (ending with "/"), in the cache
/// directory `cacheDirectory` (ending with "/"): one file per base directory.
std::string FailureRecordPath(const std::string& cacheDirectory, const std::string& baseDirectory);

/// Reads the record at `path` into *tests. Missing when there is none, or when it is the record
/// of another base directory than `baseDirectory`; Unreadable, with *error saying why, when it
/// cannot be read or is no such record.
RecordStatus ReadFailureRecord(const std::string& path, const std::string& baseDirectory,
                               std::vector<FailedTest>* tests, std::string* error);

/// Writes `tests` as the record at `path`, in one step (ReplaceFileWhole). False, with *error
/// saying why, when it cannot.
bool WriteFailureRecord(const std::string& path, const std::string& baseDirectory,
                        const std::vector<FailedTest>& tests, std::string* error);

/// Follows a run to record which tests failed or did not finish, by file and variant.
class FailureRecorder : public RunListener {
 public:
  void OnEvent(const RunEvent& event) override;

  /// The record after this run: `earlier` without what this run tested again (the tests it
  /// started, and the whole-file entries of the files it took up), with what failed in it.
  std::vector<FailedTest> Merged(const std::vector<FailedTest>& earlier) const;

 private:
  void Take(const FileStarted& e);
  void Take(const VariantStarted& e);
  void Take(const TestStarted& e);
  void Take(const TestPassed&) { running_.clear(); }
  void Take(const TestSkipped&) { running_.clear(); }
  void Take(const TestFailed& e);
  void Take(const LaunchFailed& e) { Add(e.inputFile, e.variantLabel, std::string(kWholeFile)); }
  void Take(const CompilerFailed& e) { Add(e.inputFile, e.variantLabel, std::string(kWholeFile)); }
  void Take(const ParserProblem& e);
  void Take(const FileFinished&) { EndRunningTest(); }
  void Take(const Cancelled&) { EndRunningTest(); }
  template <typename Event>
  void Take(const Event&) {}

  /// A test that has started and not ended when its variant ends did not finish.
  void EndRunningTest();
  void Add(const std::string& file, const std::string& variant, const std::string& test);

  std::string file_;
  std::string variant_;
  std::string running_;
  std::set<std::string> takenUp_;  ///< the files the run took up
  std::set<FailedTest> started_;   ///< the tests it started
  std::set<FailedTest> failed_;
};

}  // namespace vorantis
