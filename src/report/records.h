#pragma once

#include <string>
#include <string_view>

#include "report/message_log.h"
#include "report/report_state.h"
#include "sources/scan_callouts.h"

/// The four ways a test program reports a failed test.
enum class FailureKind { Fail, AssertFail, OnError, Signal };

/// The record operations: each shows its event in the fixed console or window layout
/// and keeps an HTML fragment in the ReportState. None changes the failure count and
/// none can fail.
class Records : public TestProgramReporter {
 public:
  Records(ReportState& state, MessageLog& log) : state_(state), log_(log) {}

  /// Empties the report state for a new run.
  void ResetRecords();
  /// Settles the previous file and shows the start of input file `index` of `count`.
  void BeginFile(const std::string& path, int index, int count);
  /// Counts the current file as correct unless it failed or was skipped.
  void FinishFile();

  /// A failure message from a test program. `messageText` is the whole pipe message
  /// (an ASSERTFAIL's expression is its text after "ASSERTFAIL:"); the other texts are
  /// the last FILE, LINE, MESSAGE and NAME fields, shown as received.
  void RecordTestFailure(FailureKind kind, std::string_view messageText, std::string_view file,
                         std::string_view line, std::string_view variantLabel,
                         std::string_view failureMessage, std::string_view testName);
  /// The compiled test program could not be started.
  void RecordStartFailure(std::string_view variantLabel, const std::string& path);
  /// The result pipe could not be created.
  void RecordPipeFailure(std::string_view variantLabel, const std::string& path);
  /// The compiler could not be started or reported `errorText` for the input file.
  void RecordCompilerError(std::string_view variantLabel, std::string_view errorText,
                           const std::string& path);
  void RecordParserError(std::string_view message, const std::string& mainFile,
                         const std::string& file, int line) override;
  /// Counted always; shown and listed only without HideWarnings.
  void RecordParserWarning(std::string_view message, const std::string& mainFile,
                           const std::string& file, int line) override;
  /// The input file holds no test procedure and is not compiled.
  void RecordSkippedFile(const std::string& path) override;
  /// The message of a UnitDebug() statement.
  void RecordDebugOutput(std::string_view message);

 private:
  void OpenFailureEntry();
  void OpenWarningEntry();
  void RecordLaunchFailure(std::string_view variantLabel, const std::string& path,
                           std::string_view tableError, std::string_view logError);
  void ShowLaunchFailureHead(std::string_view variantLabel, const std::string& path);
  void RecordParserProblem(bool isError, std::string_view message, const std::string& mainFile,
                           const std::string& file, int line);

  ReportState& state_;
  MessageLog& log_;
};
