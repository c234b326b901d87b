/*
 * Turns each run event into one JSON line, written to a file or to standard output, for programs
 * that follow the run as it goes. OpenOutput must come first: it picks the target, sets out_ and
 * writes the stream line. Emit writes nothing while out_ is null, so events before a successful
 * OpenOutput and after RunEnded are dropped. FileStarted, VariantStarted and TestStarted fill the
 * input file, variant and running test that InVariant and InTest add to later lines, and other
 * events clear them as those scopes end. Output meant for a failure is held back until the
 * test_failed line that carries it.
 */
#include "report/json_stream.h"

#include <charconv>
#include <utility>

#include "platform/console.h"
#include "report/line_coverage.h"
#include "run/version_banner.h"
#include "sources/path_helpers.h"

namespace vorantis {

namespace {

// Only this exact text selects standard output; JsonStreamFile turns it into an empty path.
constexpr std::string_view kStandardOutput = "-";

// Each table is indexed by the enum's value, so its entries must keep the enum's order; these
// names are the values readers of the stream see.
std::string_view KindName(FailureKind kind) {
  static constexpr std::string_view kNames[] = {"fail", "assert", "error", "signal", "timeout"};
  return kNames[static_cast<int>(kind)];
}

std::string_view ProcedureName(ProcedureKind kind) {
  static constexpr std::string_view kNames[] = {"test", "startup", "shutdown", "before", "after"};
  return kNames[static_cast<int>(kind)];
}

std::string_view StatusName(RunStatus status) {
  static constexpr std::string_view kNames[] = {"completed", "stopped_at_failure", "aborted"};
  return kNames[static_cast<int>(status)];
}

// The pipe's LINE field as a number; -1 when it holds none.
int LineNumber(std::string_view text) {
  // from_chars must consume the whole field: "42" gives 42, while "", "42a", " 42" or a number too
  // large for int gives -1.
  int line = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), line);
  return error == std::errc() && end == text.data() + text.size() ? line : -1;
}

// The whole message of each failed attempt of a test run again.
std::vector<std::string> Messages(const std::vector<FailedAttempt>& attempts) {
  // Keeps only each attempt's messageText, in the attempts' order.
  std::vector<std::string> messages;
  for (const FailedAttempt& attempt : attempts) messages.push_back(attempt.failure.messageText);
  return messages;
}

}  // namespace

std::string JsonStreamFile(const RunSettings& settings) {
  // An empty JsonFile also yields "", so OpenOutput writes to standard output for it as well as
  // for "-".
  return settings.JsonFile == kStandardOutput ? "" : settings.JsonFile;
}

bool JsonStream::OpenOutput() {
  const std::string path = JsonStreamFile(settings_);
  // An empty path means the standard output stream given to the constructor.
  if (path.empty()) {
    out_ = &standardOutput_;
  } else {
    // Binary mode writes each line's LF as it is, and trunc drops whatever the file held before.
    file_.open(path, std::ios::binary | std::ios::trunc);
    if (!file_) {
      // out_ stays null here, so every later Emit writes nothing.
      PrintLine(console_, ConsoleText("Vorantis: Cannot create JSON file: " + path));
      return false;
    }
    out_ = &file_;
  }
  // The stream line, with schema version and base directory, comes before any event line.
  Emit(JsonObject("stream")
           .Number("schema", kJsonSchemaVersion)
           .Text("program", VersionBanner())
           .Text("base_directory", settings_.BaseDirectory));
  return true;
}

void JsonStream::OnEvent(const RunEvent& event) {
  std::visit([this](const auto& e) { Write(e); }, event);
}

void JsonStream::Emit(const JsonObject& object) {
  // Flushing after each line lets a reader see every event as it happens.
  if (out_) *out_ << object.Line() << '\n' << std::flush;
}

std::string JsonStream::Shown(const std::string& path) const {
  // The same relative form the console shows.
  return MakeRelativePath(settings_.BaseDirectory, path);
}

JsonObject JsonStream::InVariant(std::string_view type) const {
  // The file comes from the last FileStarted, kept as the run holds it and made relative only
  // here; the variant from the last VariantStarted.
  return std::move(JsonObject(type).Text("file", Shown(inputFile_)).Text("variant", variant_));
}

JsonObject JsonStream::InTest(std::string_view type) const {
  // The test is "" between tests, so a line outside a test carries an empty name.
  return std::move(InVariant(type).Text("test", runningTest_));
}

void JsonStream::Write(const TestListed& e) {
  Emit(JsonObject("test_listed").Text("file", Shown(e.path)).Text("test", e.name));
}

// The seed is a string: it may be larger than the numbers a JavaScript reader holds exactly.
void JsonStream::Write(const RunStarted& e) {
  Emit(JsonObject("run_started")
           .Text("compiler", e.compilerVersion)
           .Number("files", e.fileCount)
           .Text("seed", std::to_string(e.seed)));
}

void JsonStream::Write(const FileStarted& e) {
  // A new file clears the variant and test so none of its lines names the previous file's.
  inputFile_ = e.path;
  variant_.clear();
  runningTest_.clear();
  Emit(JsonObject("file_started")
           .Text("file", Shown(e.path))
           .Number("index", e.index)
           .Number("count", e.count));
}

void JsonStream::Write(const TestProgramWritten& e) {
  Emit(JsonObject("tests_found")
           .Text("file", Shown(inputFile_))
           .Texts("tests", e.testNames)
           .Texts("variants", e.variantLabels));
}

void JsonStream::Write(const VariantStarted& e) {
  variant_ = e.label;
  // A new variant ends any test still named from the previous one.
  runningTest_.clear();
  Emit(InVariant("variant_started").Number("index", e.index).Number("count", e.count));
}

void JsonStream::Write(const TestsAnnounced& e) {
  Emit(InVariant("tests_announced").Number("expected", e.expectedTests));
}

void JsonStream::Write(const TestStarted& e) {
  runningTest_ = e.name;
  Emit(InTest("test_started").Number("number", e.number).Number("expected", e.expected));
}

void JsonStream::Write(const TestSlow& e) {
  Emit(InVariant("test_slow").Text("test", e.name).Number("seconds", e.seconds));
}

void JsonStream::Write(const TestPassed&) {
  Emit(InTest("test_passed"));
  // Cleared only after the line is written, so the line still names the test; later debug or
  // output lines then carry no finished test.
  runningTest_.clear();
}

// "test" names the procedure that failed; "source_file" and "line" where the failure lies.
void JsonStream::Write(const TestFailed& e) {
  // The failure line names its test from the event, not from runningTest_. The held output is
  // taken and reset, so it travels with this one failure; with none held, the output members are
  // those of a default ProgramOutput.
  runningTest_.clear();
  const ProgramOutput output = std::exchange(failureOutput_, {});
  Emit(InVariant("test_failed")
           .Text("test", e.testName)
           .Text("procedure", ProcedureName(e.procedure))
           .Text("for_test", e.forTest)
           .Text("kind", KindName(e.kind))
           .Text("source_file", Shown(e.file))
           .NumberOrNull("line", LineNumber(e.line))
           .Text("message", e.message)
           .Text("text", e.messageText)
           .Text("output", output.text)
           .Text("output_cut", output.cutNote));
}

void JsonStream::Write(const TestSkipped& e) {
  // A skip ends the running test just as a pass does.
  runningTest_.clear();
  Emit(InVariant("test_skipped").Text("test", e.name).Text("reason", e.reason));
}

void JsonStream::Write(const TestFlaky& e) {
  Emit(InVariant("test_flaky")
           .Text("test", e.name)
           .Number("attempt", e.attempt)
           .Number("attempts", e.attempts)
           .Texts("failures", Messages(e.failures)));
}

void JsonStream::Write(const TestRerunsFailed& e) {
  Emit(InVariant("test_reruns_failed")
           .Text("test", e.name)
           .Number("attempts", e.attempts)
           .Texts("failures", Messages(e.reruns)));
}

void JsonStream::Write(const RerunningAll& e) {
  Emit(JsonObject("rerunning_all").Text("reason", e.reason));
}

void JsonStream::Write(const FailureRecordNotWritten& e) {
  Emit(JsonObject("failure_record_not_written").Text("path", e.path).Text("reason", e.reason));
}

void JsonStream::Write(const LaunchFailed& e) {
  Emit(InVariant("launch_failed")
           .Text("problem", e.problem == LaunchProblem::NoPipe ? "no_pipe" : "cannot_start")
           .Text("reason", e.reason));
}

void JsonStream::Write(const CompilerFailed& e) {
  Emit(InVariant("compile_error").Text("message", e.errorText));
}

void JsonStream::Write(const ParserProblem& e) {
  // Parser lines carry no variant or test: "file" is the input file and "source_file" the file
  // holding the problem, which differs for an include.
  Emit(JsonObject(e.warning ? "parser_warning" : "parser_error")
           .Text("file", Shown(e.mainFile))
           .Text("source_file", Shown(e.file))
           .NumberOrNull("line", e.line)
           .Text("message", e.message));
}

void JsonStream::Write(const FileSkipped& e) {
  // A FileSkipped event is written under the type file_without_tests.
  Emit(JsonObject("file_without_tests").Text("file", Shown(e.path)));
}

void JsonStream::Write(const DebugOutput& e) { Emit(InTest("debug").Text("message", e.message)); }

// Output that led to a failure goes with the failure's own line.
void JsonStream::Write(const ProgramOutput& e) {
  // Output for a failure is held whole, cut note included, for the next test_failed line; a second
  // such output before that failure replaces the first.
  if (e.forFailure) {
    failureOutput_ = e;
    return;
  }
  Emit(InTest("output").Text("text", e.text).Text("cut", e.cutNote));
}

void JsonStream::Write(const ProgramRestarted&) {
  // After a restart no test is running, so later lines carry an empty test.
  runningTest_.clear();
  Emit(InVariant("program_restarted"));
}

void JsonStream::Write(const FileFinished& e) {
  Emit(JsonObject("file_finished").Text("file", Shown(e.path)));
}

void JsonStream::Write(const Cancelled&) { Emit(JsonObject("cancelled")); }

void JsonStream::Write(const FileNotTakenUp& e) {
  Emit(JsonObject("file_not_taken_up")
           .Text("file", Shown(e.path))
           .Texts("tests", e.testNames)
           .Texts("variants", e.variantLabels));
}

void JsonStream::Write(const RunFinished& e) {
  Emit(JsonObject("run_finished")
           .Number("failures", e.failures)
           .Number("passed", e.passedTests)
           .Number("tested_files", e.testedFiles)
           .Number("seconds", e.testingTime)
           .Text("status", StatusName(e.status))
           .Text("seed", std::to_string(e.seed)));
}

void JsonStream::Write(const DebugCopyFailed& e) {
  Emit(JsonObject("debug_copy_failed").Text("path", e.path));
}

void JsonStream::Write(const ReportWritten& e) {
  Emit(JsonObject("report_written").Text("path", e.path).Flag("written", e.written));
}

void JsonStream::Write(const JunitWritten& e) {
  Emit(JsonObject("junit_written").Text("path", e.path).Flag("written", e.written));
}

// The figures of the whole run; the files' own are in the coverage files.
void JsonStream::Write(const CoverageMeasured& e) {
  // Whole-run totals from TotalOf; the file count is cast because size() is unsigned.
  const CoverageTotal total = TotalOf(e.files);
  Emit(JsonObject("coverage")
           .Flag("counted", e.counted)
           .Number("lines", total.lines)
           .Number("covered", total.covered)
           .Number("files", static_cast<std::int64_t>(e.files.size())));
}

void JsonStream::Write(const CoverageWritten& e) {
  Emit(JsonObject("coverage_written")
           .Text("option", e.option)
           .Text("path", e.path)
           .Flag("written", e.written));
}

// The last line of the stream; a file that could not take every line is told, as the report's
// and the JUnit file's are.
void JsonStream::Write(const RunEnded&) {
  // stream_ended is written while out_ is still set. Only a file is checked for a failed flush;
  // standard output is not.
  Emit(JsonObject("stream_ended"));
  if (out_ == &file_ && !file_.flush()) {
    PrintLine(console_, ConsoleText("Cannot write JSON file: " + settings_.JsonFile));
  }
  // With out_ null, any event after the end writes nothing.
  out_ = nullptr;
  file_.close();
}

}  // namespace vorantis
