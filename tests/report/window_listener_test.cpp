// What the progress window is given for each event of a run: log lines by colour, labels,
// bars, message boxes, the end of the run, and a pump after each write.

#include "report/window_listener.h"

#include <gtest/gtest.h>

#include "recording_surface.h"

namespace vorantis {

namespace {

using Lines = std::vector<std::string>;

// One parameter: its name for printing, the events fed in order to a single listener, the surface
// calls expected, and whether warnings are hidden, false unless a case says otherwise.
struct WindowCase {
  const char* name;
  std::vector<RunEvent> events;
  // Each string is one recorded surface call; the letter before the bar separates log lines by
  // colour, and "box:" strings hold a message box's text with its \r\n line breaks.
  Lines window;
  bool hideWarnings = false;
};

// gtest calls this to print a parameter, so a failing case shows its name.
void PrintTo(const WindowCase& c, std::ostream* out) { *out << c.name; }

class WindowListenerTest : public testing::TestWithParam<WindowCase> {};

// Verbose is a console setting: the window shows the same either way.
TEST_P(WindowListenerTest, WritesTheLinesOfEachEvent) {
  const WindowCase& c = GetParam();
  // Everything is built anew inside the loop, so the second pass starts from an empty surface and
  // a fresh listener and must record exactly the same calls.
  for (bool verbose : {false, true}) {
    RunSettings settings;
    // Paths under the base directory show relative to it, and others climb out of it: in the file
    // start case /work/a.kl becomes a.kl and /other/b.kl becomes ../other/b.kl.
    settings.BaseDirectory = "/work/";
    settings.Verbose = verbose;
    // Only cases with hideWarnings set hide parser warnings and skipped files; the statistics
    // cases set it too and still show their lines, so statistics are not hidden with warnings.
    settings.HideWarnings = c.hideWarnings;
    RecordingSurface surface;
    // The listener is given the run's control; the pump test below shows how the window's Abort
    // reaches it.
    RunControl control;
    WindowListener listener(settings, surface, control);
    // Events go in one at a time, as a run raises them; a case with several events checks what one
    // leaves for the next, such as a Cancelled before RunEnded.
    for (const RunEvent& event : c.events) listener.OnEvent(event);
    // The streamed text names the pass that failed.
    EXPECT_EQ(surface.events, c.window) << "Verbose " << verbose;
  }
}

// The warning a skipped file writes, with its leading spaces; the skipped file case expects it
// behind the E| prefix, and the hidden case expects nothing.
const std::string kSkip = "  Warning: No valid ProcedureUnit Keywords found. Skipping this file.";
// Passed to every RunEnded case; for it the cases expect only the finish call, never a log line.
NoReport kNoReport;

// One file folds the header where two unfold it; each FileStarted resets the test and compilation
// bars to 0 and sets the file bar to its index + 1, so index 1 of 2 gives "file bar = 2"; a
// Cancelled before a new RunStarted is forgotten, so that run waits for Close.
INSTANTIATE_TEST_SUITE_P(
    Events, WindowListenerTest,
    testing::Values(
        WindowCase{"no input files",
                   {NoInputFiles{}},
                   {"box: No input files given.\r\nTry 'Vorantis /?' for more information"}},
        WindowCase{"compiler missing without a response",
                   {CompilerMissing{""}},
                   {"box: Cannot locate/start the Korvalang compiler.\r\n"
                    "Use '/COMPILER' to specify the executable"}},
        WindowCase{"compiler missing with its response",
                   {CompilerMissing{"bad option"}},
                   {"box: Cannot locate/start the Korvalang compiler.\r\n"
                    "Use '/COMPILER' to specify the executable\r\n\r\n"
                    "Compiler response:\r\nbad option"}},
        WindowCase{
            "run header, one file",
            {RunStarted{"Korvalang 6.1", 1}},
            {"N|Using compiler: Korvalang 6.1", "N|", "file bar max 1", "fold", "show", "pump"}},
        WindowCase{"an output that must not be written",
                   {OutputRefused{"/REPORT would overwrite an input file:", "/work/a.kl"}},
                   {"box: /REPORT would overwrite an input file:\r\n/work/a.kl"}},
        WindowCase{"run header, no compiler version, two files",
                   {RunStarted{"", 2}},
                   {"N|Using compiler: ", "N|", "file bar max 2", "unfold", "show", "pump"}},
        WindowCase{"file start",
                   {FileStarted{"/work/a.kl", 0, 2}, FileStarted{"/other/b.kl", 1, 2}},
                   {"file label: Processing file 1 of 2", "status: Preparing...",
                    "N|Preparing file: a.kl", "file bar = 1", "test bar = 0", "compilation bar = 0",
                    "pump", "file label: Processing file 2 of 2", "status: Preparing...",
                    "N|Preparing file: ../other/b.kl", "file bar = 2", "test bar = 0",
                    "compilation bar = 0", "pump"}},
        WindowCase{"test program written", {TestProgramWritten{3, 2}}, {"compilation bar max 2"}},
        WindowCase{"variant start",
                   {VariantStarted{"/UNICODE", 1, 2}},
                   {"N|Compiling with: /UNICODE", "status: Compilation 2 of 2: Compiling...",
                    "test bar = 0", "compilation bar = 2", "pump"}},
        WindowCase{"tests announced", {TestsAnnounced{5}}, {"test bar max 5", "pump"}},
        WindowCase{"test start",
                   {TestStarted{"Addition", 3, 5, 0, 2}},
                   {"test bar = 3", "T|  Test 3 of 5: Addition()",
                    "status: Compilation 1 of 2: Test 3 of 5", "pump"}},
        WindowCase{"restart",
                   {ProgramRestarted{}},
                   {"N|", "N|Restarting Program for remaining tests.", "pump"}},
        WindowCase{"fail",
                   {TestFailed{FailureKind::Fail, "FAIL", "/work/t.kl", "3", "/UNICODE", "m", "F"}},
                   {"N|", "N|File: t.kl", "N|Line: 3", "N|Compiled: /UNICODE", "N|Test: F()",
                    "N|Message: m", "N|", "E|  Fail() called!", "pump"}},
        WindowCase{
            "failure of an after procedure",
            {TestFailed{FailureKind::Fail, "FAIL", "/work/t.kl", "3", "/UNICODE", "m", "Check",
                        "/work/t.kl", ProcedureKind::After, "Adds"}},
            {"N|", "N|File: t.kl", "N|Line: 3", "N|Compiled: /UNICODE",
             "N|Test: Check() (after Adds())", "N|Message: m", "N|", "E|  Fail() called!", "pump"}},
        WindowCase{"assert failure",
                   {TestFailed{FailureKind::AssertFail, "ASSERTFAIL: a = b", "/work/t/x.kl", "7",
                               "/UNICODE", "sum", "Add"}},
                   {"N|", "N|File: t/x.kl", "N|Line: 7", "N|Compiled: /UNICODE", "N|Test: Add()",
                    "N|Message: sum", "N|", "E|  Assert( a = b) failed!", "pump"}},
        WindowCase{"runtime error in an include names the test file too",
                   {TestFailed{FailureKind::OnError, "ONERROR", "/work/lib/s.kli", "20", "", "m",
                               "Div", "/work/tests/s.kl"}},
                   {"N|", "N|File: lib/s.kli (tested by tests/s.kl)", "N|Line: 20",
                    "N|Compiled: ", "N|Test: Div()", "N|Message: m", "N|",
                    "E|  Error caught by OnError library!", "pump"}},
        WindowCase{"compiler error in an include names it relative to the base directory",
                   {CompilerFailed{"", "On line: 9\r\nIn included file: /work/i.kli(Line: 3)",
                                   "/work/t.kl"}},
                   {"N|", "N|File : t.kl", "N|Compiled: ", "E|Error: Compiler Error",
                    "N|On line: 9", "N|In included file: i.kli(Line: 3)", "pump"}},
        WindowCase{"short assert message gives an empty expression",
                   {TestFailed{FailureKind::AssertFail, "ASSERTFAIL", "", "", "/UNICODE", "", "A"}},
                   {"N|", "N|File: ", "N|Line: ", "N|Compiled: /UNICODE", "N|Test: A()",
                    "N|Message: ", "N|", "E|  Assert() failed!", "pump"}},
        WindowCase{
            "signal",
            {TestFailed{FailureKind::Signal, "SIGNAL", "/work/t.kl", "1", "/UNICODE", "", "S"}},
            {"N|", "N|File: t.kl", "N|Line: 1", "N|Compiled: /UNICODE", "N|Test: S()",
             "N|Message: ", "N|", "E|  Fatal error signal received!", "pump"}},
        WindowCase{"time limit",
                   {TestFailed{FailureKind::Timeout, "TIMEOUT", "/work/t.kl", "", "/UNICODE",
                               "The test ran longer than 5 seconds.", "Loops"}},
                   {"N|", "N|File: t.kl", "N|Line: ", "N|Compiled: /UNICODE", "N|Test: Loops()",
                    "N|Message: The test ran longer than 5 seconds.", "N|",
                    "E|  Time limit exceeded!", "pump"}},
        WindowCase{
            "on error",
            {TestFailed{FailureKind::OnError, "ONERROR", "/work/t.kl", "2", "/UNICODE", "m", "O"}},
            {"N|", "N|File: t.kl", "N|Line: 2", "N|Compiled: /UNICODE", "N|Test: O()",
             "N|Message: m", "N|", "E|  Error caught by OnError library!", "pump"}},
        WindowCase{"start failure",
                   {LaunchFailed{LaunchProblem::CannotStart, "/UNICODE", "/work/t.kl"}},
                   {"N|", "N|File : t.kl", "N|Compiled: /UNICODE",
                    "E|Error: Cannot execute program.", "pump"}},
        WindowCase{"pipe failure",
                   {LaunchFailed{LaunchProblem::NoPipe, "/UNICODE", "/work/t.kl"}},
                   {"N|", "N|File : t.kl", "N|Compiled: /UNICODE",
                    "E|Error: Cannot create pipes for communication.", "pump"}},
        WindowCase{"compiler error of three lines",
                   {CompilerFailed{"/UNICODE", "one\r\ntwo <b>\r\nthree", "/work/t.kl"}},
                   {"N|", "N|File : t.kl", "N|Compiled: /UNICODE", "E|Error: Compiler Error",
                    "N|one", "N|two <b>", "N|three", "pump"}},
        WindowCase{
            "parser error in the main file without a line",
            {ParserProblem{false, "Cannot read sourcefile.", "/work/t.kl", "/work/t.kl", -1}},
            {"N|", "E|  Parser Error: Cannot read sourcefile.", "pump"}},
        WindowCase{"parser error in an include",
                   {ParserProblem{false, "bad", "/work/t.kl", "/work/inc.kl", 4}},
                   {"N|", "E|  Parser Error: bad", "N|  IncludeFile: /work/inc.kl", "E|  Line: 4",
                    "pump"}},
        WindowCase{
            "parser warning in an include",
            {ParserProblem{true, "odd", "/work/t.kl", "/work/inc.kl", 9}},
            {"E|  Parser Warning: odd", "E|  IncludeFile: /work/inc.kl", "E|  Line: 9", "pump"}},
        WindowCase{"skipped file", {FileSkipped{"/work/t.kl"}}, {"E|" + kSkip, "pump"}},
        WindowCase{
            "hidden warnings and skips show nothing",
            {ParserProblem{true, "w", "/work/a.kl", "/work/a.kl", 2}, FileSkipped{"/work/a.kl"}},
            {},
            true},
        WindowCase{"debug output", {DebugOutput{"value 3"}}, {"D|Debug: value 3", "pump"}},
        // A test's output shows where it was written, or, when it led to a failure, under the
        // failure's record; the log shows every test, so a passing one's too.
        WindowCase{"output of a passing test",
                   {ProgramOutput{"one\r\ntwo", "[cut]", false}},
                   {"N|Output:", "N|  [cut]", "N|  one", "N|  two", "pump"}},
        WindowCase{"output that led to a failure",
                   {ProgramOutput{"tried\n", "", true},
                    TestFailed{FailureKind::Fail, "FAIL", "/work/t.kl", "1", "", "m", "T"}},
                   {"N|", "N|File: t.kl", "N|Line: 1", "N|Compiled: ", "N|Test: T()",
                    "N|Message: m", "N|", "E|  Fail() called!", "N|Output:", "N|  tried", "pump"}},
        // The log shows text as it is; only the console must keep its terminal safe.
        WindowCase{"control characters from a test program",
                   {TestFailed{FailureKind::Fail, "FAIL", "/work/t.kl", "1", "/UNICODE",
                               "\x1B[2Jgone\r\n\tx\xC2\x9B\x7F\xC3\xA9", "T\a"}},
                   {"N|", "N|File: t.kl", "N|Line: 1", "N|Compiled: /UNICODE", "N|Test: T\a()",
                    "N|Message: \x1B[2Jgone\r\n\tx\xC2\x9B\x7F\xC3\xA9", "N|", "E|  Fail() called!",
                    "pump"}},
        WindowCase{"debug output with control characters",
                   {DebugOutput{"\x1B]0;title\x07"}},
                   {"D|Debug: \x1B]0;title\x07", "pump"}},
        WindowCase{"statistics",
                   {RunFinished{0, 4, 1, 0, RunStatus::RunCompleted, 17}},
                   {"N|", "N|Stats: 4 successful tests in 1 files. (0 min, 0 sec)", "N|"},
                   true},
        WindowCase{"statistics of a failing run, with the seed that repeats its order",
                   {RunFinished{1, 4, 1, 0, RunStatus::RunAbortedOnFailure, 17}},
                   {"N|", "N|Stats: Failure after 4 successful tests in 1 files. (0 min, 0 sec)",
                    "N|Random seed: 17 (repeat this order with /SEED 17)", "N|"},
                   true},
        WindowCase{"a run that tested nothing says why after its statistics",
                   {RunFinished{0, 0, 0, 0, RunStatus::RunCompleted, 17}},
                   {"N|", "N|Stats: 0 successful tests in 0 files. (0 min, 0 sec)",
                    "N|Vorantis: No test procedures in the input files.", "N|"}},
        WindowCase{
            "a slow test", {TestSlow{"Waits", 60}}, {"E|  Slow: Waits() has run for 60 s", "pump"}},
        WindowCase{"a skipped test",
                   {TestSkipped{"Sends", "no network"}},
                   {"E|  Skipped: no network", "pump"}},
        WindowCase{"a flaky test",
                   {TestFlaky{"Sends", 2, 3, {}}},
                   {"E|  Flaky: Sends() passed on attempt 2 of 3", "pump"}},
        WindowCase{"report written", {ReportWritten{"/r/report.html", true}}, {}},
        WindowCase{"report not written",
                   {ReportWritten{"/r/missing/report.html", false}},
                   {"box: Cannot save report file:\r\n/r/missing/report.html"}},
        WindowCase{"JUnit file written", {JunitWritten{"/r/junit.xml", true}}, {}},
        WindowCase{"JUnit file not written",
                   {JunitWritten{"/dev/full", false}},
                   {"box: Cannot save JUnit file:\r\n/dev/full"}},
        WindowCase{"a finished run waits for Close",
                   {RunEnded{kNoReport, "/tmp/"}},
                   {"finish: wait for close"}},
        WindowCase{"a cancelled run closes at once",
                   {Cancelled{}, RunEnded{kNoReport, "/tmp/"}},
                   {"finish: close at once"}},
        WindowCase{"a new run is not cancelled",
                   {Cancelled{}, RunStarted{"v", 2}, RunEnded{kNoReport, "/tmp/"}},
                   {"N|Using compiler: v", "N|", "file bar max 2", "unfold", "show", "pump",
                    "finish: wait for close"}},
        WindowCase{"events without lines", {TestPassed{}, FileFinished{"/work/a.kl"}}, {}}));

// With IgnoreErrors an abort only stopped the tests: the window still waits for Close.
TEST(WindowListener, WithIgnoreErrorsACancelledRunStillWaitsForClose) {
  RunSettings settings;
  // In the parameterised cases Cancelled then RunEnded closes at once; with this setting the same
  // pair must wait for Close.
  settings.IgnoreErrors = true;
  RecordingSurface surface;
  RunControl control;
  WindowListener listener(settings, surface, control);
  // RunEnded is given a local NoReport; only the finish call is expected, no log line.
  NoReport report;
  listener.OnEvent(Cancelled{});
  listener.OnEvent(RunEnded{report, "/tmp/"});
  EXPECT_EQ(surface.events, Lines{"finish: wait for close"});
}

// The window's Abort reaches the run at every pump, and only then.
TEST(WindowListener, OpensTheWindowAndPassesTheAbortOnWhenPumped) {
  RunSettings settings;
  RecordingSurface surface;
  RunControl control;
  WindowListener listener(settings, surface, control);
  // OpenOutput reports whether the surface opened: true at first, false once the surface is set
  // not to open.
  EXPECT_TRUE(listener.OpenOutput());
  surface.opens = false;
  EXPECT_FALSE(listener.OpenOutput());
  // The window asks to be polled every 50 ms.
  EXPECT_EQ(listener.PollInterval(), std::chrono::milliseconds(50));
  // Poll only pumps the surface, adding nothing but "pump".
  listener.Poll();
  EXPECT_EQ(surface.events, Lines{"pump"});
  // Nothing has asked to abort yet, so the control is not cancelled.
  EXPECT_FALSE(control.Cancelled());
  // The user's Abort is only a flag on the surface until a pump reads it.
  surface.aborted = true;
  EXPECT_FALSE(control.Cancelled()) << "not before the window is pumped";
  // Announcing tests ends with a pump, as the tests announced case shows, and that pump carries
  // the abort over to the control.
  listener.OnEvent(TestsAnnounced{3});
  EXPECT_TRUE(control.Cancelled());
}

}  // namespace

}  // namespace vorantis
