#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "report/run_tally.h"
#include "report/test_times.h"
#include "run/run_listener.h"
#include "run/run_settings.h"

namespace vorantis {

/// The console output of a run: one line per message, in the console layout, its control
/// characters shown by ConsoleText. Without Verbose only failures, problems and the
/// statistics are printed. With `colour` (a terminal that takes colours) the lines the progress
/// window colours get SGR colour codes around them: the line that names a failure or error
/// red, warnings yellow, debug output blue, test starts dim, and the statistics green, or red
/// after failures, or yellow after a cancel. The text between the codes is the same as without
/// colour. A run that a cancel or a termination signal stopped says so after its statistics,
/// with the test that was running then. With Durations, the slowest tests of `times` follow.
class ConsoleListener : public RunListener {
 public:
  /// Reads Verbose, HideWarnings, IgnoreErrors, BaseDirectory and Durations from `settings`;
  /// it, and `times` when given, must outlive the listener. `times` must have been told every
  /// event before the listener is.
  ConsoleListener(const RunSettings& settings, std::ostream& out, bool colour = false,
                  const TestTimes* times = nullptr)
      : settings_(settings), out_(out), colour_(colour), times_(times) {}

  void OnEvent(const RunEvent& event) override;

 private:
  void Show(const NoInputFiles&);
  void Show(const CompilerMissing& e);
  void Show(const OutputRefused& e);
  void Show(const NoTestMatches&);
  void Show(const TestListed& e);
  void Show(const RunStarted& e);
  void Show(const FileStarted& e);
  void Show(const VariantStarted& e);
  void Show(const TestStarted& e);
  void Show(const TestSlow& e);
  void Show(const TestPassed&);
  void Show(const ProgramRestarted&);
  void Show(const TestFailed& e);
  void Show(const LaunchFailed& e);
  void Show(const CompilerFailed& e);
  void Show(const ParserProblem& e);
  void Show(const FileSkipped& e);
  void Show(const DebugOutput& e);
  void Show(const RunFinished& e);
  void Show(const DebugCopyFailed& e);
  void Show(const ReportWritten& e);
  void Show(const JunitWritten& e);
  void Show(const CoverageMeasured& e);
  void Show(const CoverageWritten& e);
  void Show(const ProgramOutput& e);
  void Show(const TestSkipped& e);
  void Show(const TestFlaky& e);
  void Show(const TestRerunsFailed& e);
  void Show(const RerunningAll& e);
  void Show(const FailureRecordNotWritten& e);
  /// Events the console does not show.
  template <typename Event>
  void Show(const Event&) {}

  /// The SGR colours of the console, as their codes.
  enum class Colour { Plain, Red, Yellow, Blue, Dim, Green };

  void Line(std::string_view text, Colour colour = Colour::Plain);
  /// The lines of a record, the one at `marked` (which names what went wrong) in red, the
  /// program's `output` that led to it, and the empty line that ends every record.
  void Record(const std::vector<std::string>& lines, std::size_t marked,
              const std::vector<std::string>& output = {});
  /// "  Output:" and the lines of a test program's output, indented.
  void ShowOutput(const std::vector<std::string>& lines);
  /// With Verbose, the empty line that sets a record apart from the progress lines.
  void VerboseGap();
  /// An empty line, unless the line printed last was one already.
  void Gap();
  void ShowAbort();
  void ShowDurations();
  std::string Shown(std::string_view path) const;

  const RunSettings& settings_;
  std::ostream& out_;
  bool colour_;
  const TestTimes* times_;
  RunTally tally_;
  std::vector<std::string> failureOutput_;  ///< shown under the failure record that comes next
  bool lastLineEmpty_ = false;
  std::string file_;         ///< the input file taken up last
  std::string variant_;      ///< the label of the variant compiled last
  std::string runningTest_;  ///< the test that has started and not ended; "" for none
};

}  // namespace vorantis
