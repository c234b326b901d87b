#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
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
/// with the reason), and every failure outside a test (a start-up, before, after or shut-down
/// procedure, a failed launch, a compiler error) one more testcase with an error. A file with
/// a parser error or without tests has a suite of its own, without a variant; the variants and
/// files a stopped run never took up are not in the file. A test's time
/// runs from its start to its end on the monotonic clock; debug output goes to the test that
/// was running (or to its suite).
class JunitReport : public RunListener {
 public:
  /// Reads Seed and BaseDirectory from `settings`; `settings` and `clock` must outlive the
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
  enum class Outcome { NotRun, Running, Passed, Failed, Error, Skipped, Interrupted };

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
    bool stoppedAtFailure = false;  ///< a failure ended the launches (none followed yet)
    std::vector<Case> cases;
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
  void Keep(const RunFinished&);
  void Keep(const ProgramOutput& e);
  /// Events the JUnit file does not keep.
  template <typename Event>
  void Keep(const Event&) {}

  static Case NewCase(std::string name, Outcome outcome = Outcome::NotRun, std::string file = "");
  void OpenSuite(const std::string& variant);
  Suite& FileSuite();
  void CloseSuite();
  Case* RunningCase();
  void EndRunningCase(Outcome outcome);
  void AddError(std::string name, std::string type, std::string message,
                const std::vector<std::string>& lines);
  std::string Shown(const std::string& path) const;
  std::string SkipReason(const Suite& suite, const Case& testCase) const;
  /// The suite's element; adds its counts to `total`.
  std::string SuiteXml(const Suite& suite, Counts& total) const;
  std::string CaseXml(const Suite& suite, const Case& testCase) const;

  const RunSettings& settings_;
  const JunitClock& clock_;
  std::string hostName_;
  std::string compilerVersion_;
  std::vector<Suite> suites_;
  bool suiteOpen_ = false;  ///< the last suite takes the events of the current file
  int running_ = -1;        ///< the running case of the last suite
  std::string file_;        ///< the current input file, as the run holds it
  std::vector<std::string> testNames_;
  bool cancelled_ = false;
  std::string failureOutput_;  ///< for the failure outside a test that comes next
};

}  // namespace vorantis
