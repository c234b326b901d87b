#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "report/debug_bound.h"
#include "run/run_listener.h"
#include "run/run_settings.h"

namespace vorantis {

/// How every JUnit file begins; an earlier one may be replaced.
inline constexpr std::string_view kJunitStart =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites";

/// The clocks of the JUnit file: a monotonic one for the time of each test and suite, and the
/// wall clock for the suites' timestamps.
class JunitClock {
 public:
  virtual ~JunitClock() = default;
  virtual std::chrono::steady_clock::time_point Monotonic() const = 0;
  /// Seconds since the epoch.
  virtual std::int64_t WallSeconds() const = 0;
};

/// The system's clocks.
class SystemJunitClock : public JunitClock {
 public:
  std::chrono::steady_clock::time_point Monotonic() const override;
  std::int64_t WallSeconds() const override;
};

/// The run in the JUnit XML that CI systems read: one testsuite per input file and compiler
/// variant, in which every test the scan found is one testcase (passed, failed, or skipped
/// with the reason), and every failure outside a test (a start-up, before or shut-down
/// procedure, an after procedure whose test is not known, a failed launch, a compiler error) one
/// more testcase with an error. A failing after procedure is an error of the test it followed,
/// or is added to that test's failure. A test that a cancel or a termination signal
/// stopped is an error; the variants of its file that never started, and the files it never took
/// up, are listed with their tests skipped. A file with a parser error or without tests has a
/// suite of its own, without a variant; the variants and files a run that stopped at a failure
/// never took up are not in the file. A test's time runs from its start to its end on the
/// monotonic clock; debug output goes to the test that was running (or to its suite).
class JunitReport : public RunListener {
 public:
  /// Reads Seed, BaseDirectory and Verbose from `settings`; `settings` and `clock` must outlive the
  /// report. `hostName` is written into every suite.
  JunitReport(const RunSettings& settings, const JunitClock& clock, std::string hostName)
      : settings_(settings), clock_(clock), hostName_(std::move(hostName)) {}

  void OnEvent(const RunEvent& event) override;

  /// The whole document of the run so far, in UTF-8.
  std::string Document() const;
  /// Writes Document() to `path`, replacing any file there. Returns false when the file
  /// cannot be created or not be written completely.
  bool Write(const std::string& path) const;

 private:
  enum class Outcome { NotRun, Running, Passed, Failed, Error, Skipped };

  /// A failed run of a test that was run again: the kind of its failure, its message, record and
  /// output.
  struct Attempt {
    std::string type;
    std::string message;
    std::string text;
    std::string output;
  };

  /// One testcase. A failed, erroneous or skipped case carries the kind of its result
  /// (`type`), a message and its text.
  struct Case {
    std::string name;
    Outcome outcome = Outcome::NotRun;
    std::chrono::steady_clock::time_point started;
    std::chrono::milliseconds time{0};
    std::string type;
    std::string message;
    std::string text;
    std::string file;  ///< as shown
    std::string line;
    std::string output;
    DebugBound debug;  ///< keeps `output` bounded
    /// The failed runs of a test run again: "flakyFailure" when it passed at last, "rerunFailure"
    /// for the runs after its first failure when it never did; "" when it was not run again.
    std::string attemptTag;
    std::vector<Attempt> attempts;
  };

  /// One testsuite: an input file with a compiler variant (`variant` "" for none).
  struct Suite {
    std::string name;
    std::string file;  ///< as shown
    std::string variant;
    std::int64_t timestamp = 0;
    std::chrono::steady_clock::time_point started;
    std::chrono::milliseconds time{0};
    bool notCompiled = false;
    /// Why the tests that did not run did not, once a failure ended the launches ("" before,
    /// and again when a launch follows).
    std::string stopReason;
    std::vector<Case> cases;
    /// The places of the cases not run yet, by name, in order: a test that starts takes the
    /// first of its name without a search through every case.
    std::unordered_map<std::string, std::vector<std::size_t>> waiting;
    std::string output;
    DebugBound debug;  ///< keeps `output` bounded
  };

  /// The counts of a suite or of the whole run.
  struct Counts {
    int tests = 0;
    int failures = 0;
    int errors = 0;
    int skipped = 0;
    std::chrono::milliseconds time{0};
    void Add(const Case& testCase);
    std::string Attributes() const;
  };

  void Keep(const RunStarted& e);
  void Keep(const FileStarted& e);
  void Keep(const TestProgramWritten& e);
  void Keep(const VariantStarted& e);
  void Keep(const TestStarted& e);
  void Keep(const TestPassed&);
  void Keep(const TestFailed& e);
  void Keep(const LaunchFailed& e);
  void Keep(const CompilerFailed& e);
  void Keep(const ParserProblem& e);
  void Keep(const FileSkipped& e);
  void Keep(const DebugOutput& e);
  void Keep(const ProgramRestarted&);
  void Keep(const FileFinished&);
  void Keep(const Cancelled&);
  void Keep(const FileNotTakenUp& e);
  void Keep(const RunFinished&);
  void Keep(const ProgramOutput& e);
  void Keep(const TestSkipped& e);
  void Keep(const TestFlaky& e);
  void Keep(const TestRerunsFailed& e);
  /// Events the JUnit file does not keep.
  template <typename Event>
  void Keep(const Event&) {}

  static Case NewCase(std::string name, Outcome outcome = Outcome::NotRun, std::string file = "");
  void AddTestCases(Suite& suite) const;
  static std::size_t StartedCase(Suite& suite, const std::string& name);
  void OpenSuite(const std::string& variant);
  Suite& FileSuite();
  void CloseSuite();
  Case* RunningCase();
  void EndRunningCase(Outcome outcome);
  void AddError(std::string name, std::string type, std::string message,
                const std::vector<std::string>& lines);
  Case* CaseRunFor(const TestFailed& failure);
  void KeepAttempts(Case& testCase, std::string tag, const std::vector<FailedAttempt>& attempts);
  void AddFailure(Case& testCase, const TestFailed& failure, const std::vector<std::string>& lines);
  void ListUnstartedVariants();
  std::string Shown(const std::string& path) const;
  std::string SkipReason(const Suite& suite, const Case& testCase) const;
  /// The suite's element; adds its counts to `total`.
  std::string SuiteXml(const Suite& suite, Counts& total) const;
  std::string CaseXml(const Suite& suite, const Case& testCase) const;
  std::string AttemptsXml(const Case& testCase) const;

  const RunSettings& settings_;
  const JunitClock& clock_;
  std::string hostName_;
  std::string compilerVersion_;
  std::vector<Suite> suites_;
  bool suiteOpen_ = false;  ///< the last suite takes the events of the current file
  int running_ = -1;        ///< the running case of the last suite
  std::string file_;        ///< the current input file, as the run holds it
  std::vector<std::string> testNames_;
  std::vector<std::string> variantLabels_;  ///< of the current file
  std::size_t variantsStarted_ = 0;         ///< of the current file
  bool cancelled_ = false;
  std::string failureOutput_;  ///< for the failure outside a test that comes next
};

}  // namespace vorantis
