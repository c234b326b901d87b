#pragma once

#include <fstream>
#include <ostream>
#include <string>
#include <string_view>

#include "report/json_text.h"
#include "run/run_listener.h"
#include "run/run_settings.h"

namespace vorantis {

/// How every JSON event stream begins; an earlier one may be replaced.
inline constexpr std::string_view kJsonStreamStart = "{\"type\":\"stream\"";

/// The version of the stream's layout, in its first line; raised when a member changes its
/// meaning or goes, not when an event type or a member is added.
inline constexpr int kJsonSchemaVersion = 1;

/// The file /JSON writes: settings.JsonFile, or "" when there is none or it is "-" (standard
/// output).
std::string JsonStreamFile(const RunSettings& settings);

/// The run as a stream of JSON objects, one per line and per event, for the programs that follow
/// a run as it goes (an editor's test explorer, a dashboard). The first line names the stream and
/// its schema version; every line has a "type"; paths are shown relative to the base directory,
/// as on the console. The stream begins when the run does (RunStarted): a run that cannot start
/// writes none, and its console says why. Every line is flushed as it is written.
class JsonStream : public RunListener {
 public:
  /// Writes to settings.JsonFile, or to `standardOutput` for "-"; tells `console` when the file
  /// cannot be written. All three must outlive the listener.
  JsonStream(const RunSettings& settings, std::ostream& standardOutput, std::ostream& console)
      : settings_(settings), standardOutput_(standardOutput), console_(console) {}

  /// Opens the stream and writes its first line; false, after telling the console, when the
  /// file cannot be created.
  bool OpenOutput() override;
  void OnEvent(const RunEvent& event) override;

 private:
  // One function per event: what its line holds.
  void Write(const TestListed& e);
  void Write(const RunStarted& e);
  void Write(const FileStarted& e);
  void Write(const TestProgramWritten& e);
  void Write(const VariantStarted& e);
  void Write(const TestsAnnounced& e);
  void Write(const TestStarted& e);
  void Write(const TestSlow& e);
  void Write(const TestPassed&);
  void Write(const TestFailed& e);
  void Write(const TestSkipped& e);
  void Write(const TestFlaky& e);
  void Write(const TestRerunsFailed& e);
  void Write(const RerunningAll& e);
  void Write(const FailureRecordNotWritten& e);
  void Write(const LaunchFailed& e);
  void Write(const CompilerFailed& e);
  void Write(const ParserProblem& e);
  void Write(const FileSkipped& e);
  void Write(const DebugOutput& e);
  void Write(const ProgramOutput& e);
  void Write(const ProgramRestarted&);
  void Write(const FileFinished& e);
  void Write(const Cancelled&);
  void Write(const FileNotTakenUp& e);
  void Write(const RunFinished& e);
  void Write(const DebugCopyFailed& e);
  void Write(const ReportWritten& e);
  void Write(const JunitWritten& e);
  void Write(const RunEnded&);
  void Write(const CoverageMeasured& e);
  void Write(const CoverageWritten& e);
  // Raised before the run starts, when there is no stream yet.
  void Write(const NoInputFiles&) {}
  void Write(const CompilerMissing&) {}
  void Write(const OutputRefused&) {}
  void Write(const NoTestMatches&) {}
  /// Every event of a run has its line: a new event needs its own Write above.
  template <typename Event>
  void Write(const Event&) = delete;

  /// An object of `type` with the input file, the variant and the test that is running.
  JsonObject InTest(std::string_view type) const;
  /// An object of `type` with the input file and the variant.
  JsonObject InVariant(std::string_view type) const;
  std::string Shown(const std::string& path) const;
  void Emit(const JsonObject& object);

  const RunSettings& settings_;
  std::ostream& standardOutput_;
  std::ostream& console_;
  std::ofstream file_;
  std::ostream* out_ = nullptr;  ///< the stream once it is open
  std::string inputFile_;        ///< the input file taken up last, as the run holds it
  std::string variant_;          ///< the label of the variant compiled last
  std::string runningTest_;      ///< the test that has started and not ended; "" for none
  ProgramOutput failureOutput_;  ///< the output that led to the failure that comes next
};

}  // namespace vorantis
