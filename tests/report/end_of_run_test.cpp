/*
 * Drives EndOfRun through a ReportFixture that records what it prints, across three stages of
 * finishing a run. FinishRun prints the statistics line and fixes the run status. EndRun writes
 * the report file and hands the window over. WriteReport produces the whole HTML document. Each
 * case builds a fresh FinishedRun and changes its settings after EndOfRun is built but before it
 * is called, and relies on EndOfRun seeing those changes.
 */
#include "report/end_of_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

#include "driver/version_banner.h"
#include "report/html_fragments.h"
#include "report_fixture.h"
#include "support/temp_dir.h"

namespace {

using vorantis::testing::TempDir;

// Binary mode keeps the report's \r\n line ends unchanged for the exact comparison.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// end is a member of the derived struct, so it is built only after the ReportFixture base it takes
// settings, state and helpers from.
struct FinishedRun : ReportFixture {
  explicit FinishedRun(Mode mode) : ReportFixture(mode) {}
  EndOfRun end{settings, state, Record(), Log(), Sink()};
};

// A clean run with HideWarnings prints nothing in Console mode and only a blank line in
// VerboseConsole. Any failure prints the line anyway: "Failure after N" when IgnoreErrors is off,
// or a failure count when it is on. 125 seconds reads 2 min, 5 sec (125 / 60 = 2, 125 % 60 = 5),
// and Window mode prefixes each line with N|.
TEST(FinishRun, ShowsTheStatisticsLineAsTheRunEnded) {
  struct Case {
    Mode mode;
    int failures, passed, files;
    std::int64_t seconds;
    bool ignore, hide;
    std::vector<std::string> output;
  } cases[] = {
      {Mode::Console,
       0,
       7,
       2,
       125,
       false,
       false,
       {"Stats: 7 successful tests in 2 files. (2 min, 5 sec)"}},
      {Mode::Console, 0, 7, 2, 59, false, true, {}},
      {Mode::VerboseConsole, 0, 7, 2, 59, false, true, {""}},
      {Mode::VerboseConsole,
       3,
       7,
       2,
       0,
       true,
       true,
       {"", "Stats: 3 failures, 7 successful tests in 2 files. (0 min, 0 sec)"}},
      {Mode::Console,
       1,
       4,
       1,
       61,
       false,
       true,
       {"Stats: Failure after 4 successful tests in 1 files. (1 min, 1 sec)"}},
      {Mode::Window,
       1,
       4,
       1,
       0,
       false,
       true,
       {"N|", "N|Stats: Failure after 4 successful tests in 1 files. (0 min, 0 sec)", "N|"}},
  };
  for (const Case& c : cases) {
    FinishedRun run(c.mode);
    run.settings.IgnoreErrors = c.ignore;
    run.settings.HideWarnings = c.hide;
    run.end.FinishRun(c.failures, c.passed, c.files, c.seconds);
    // Case has no name, so the streamed counts identify the failing case.
    EXPECT_EQ(run.Output(), c.output) << c.failures << " failures, " << c.seconds << " s";
  }
}

// A failure aborts the run unless errors are ignored. A cancel request counts only in Window mode,
// where it wins even over ignored failures.
TEST(FinishRun, FixesHowTheRunEnded) {
  struct Case {
    bool gui, cancel, ignore;
    int failures;
    RunStatus status;
  } cases[] = {
      {false, false, false, 0, RunStatus::RunCompleted},
      {false, false, false, 1, RunStatus::RunAbortedOnFailure},
      {false, false, true, 1, RunStatus::RunCompleted},
      {true, true, true, 1, RunStatus::RunAbortedByUser},
      {false, true, false, 0, RunStatus::RunCompleted},  // only the window can be cancelled
  };
  for (const Case& c : cases) {
    FinishedRun run(c.gui ? Mode::Window : Mode::Console);
    run.settings.CancelRequested = c.cancel;
    run.settings.IgnoreErrors = c.ignore;
    run.end.FinishRun(c.failures, 0, 0, 0);
    EXPECT_EQ(run.end.Status(), c.status);
  }
}

// good can be written, bad lies in a directory that does not exist, and /dev/full opens but fails
// on write, which must read the same as a failed creation. Verbose console names the written file.
// Window mode shows a message box instead of a line, then closes at once only when cancelled
// without IgnoreErrors.
TEST(EndRun, TellsWhereTheReportWentAndHandsTheWindowOver) {
  TempDir dir;
  const std::string good = dir.Path() + "report.html";
  const std::string bad = dir.Path() + "missing/report.html";
  struct Case {
    Mode mode;
    std::string reportFile;
    bool cancel, ignore;
    std::vector<std::string> output;
  } cases[] = {
      {Mode::Console, "", false, false, {}},
      {Mode::Console, good, false, false, {}},
      {Mode::VerboseConsole, good, false, false, {"Report written to: " + good}},
      {Mode::Console, bad, false, false, {"Cannot create report file: " + bad}},
      // Created, but not written completely: no report either.
      {Mode::VerboseConsole, "/dev/full", false, false, {"Cannot create report file: /dev/full"}},
      {Mode::Window,
       "/dev/full",
       false,
       false,
       {"box: Cannot save report file:\r\n/dev/full", "finish: wait for close"}},
      {Mode::Window,
       bad,
       false,
       false,
       {"box: Cannot save report file:\r\n" + bad, "finish: wait for close"}},
      {Mode::Window, good, true, false, {"finish: close at once"}},
      {Mode::Window, "", true, true, {"finish: wait for close"}},
  };
  for (const Case& c : cases) {
    FinishedRun run(c.mode);
    run.settings.ReportFile = c.reportFile;
    run.settings.HideWarnings = true;
    run.settings.CancelRequested = c.cancel;
    run.settings.IgnoreErrors = c.ignore;
    run.end.EndRun();
    EXPECT_EQ(run.Output(), c.output) << c.reportFile;
  }
}

// Pinning TZ to UTC before the run is built makes the Date row formatted from RunStartTime the
// same on any machine.
class WriteReportTest : public ::testing::Test {
 protected:
  WriteReportTest() {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    run.settings.RunStartTime = 1786104245;  // 08/07/2026 - 12:04:05 UTC
    run.settings.CompilerVersion = "Compiler <1.0>";
  }
  // Fails the test if WriteReport returns false, then hands back the file's bytes.
  std::string Written() {
    const std::string path = dir.Path() + "report.html";
    EXPECT_TRUE(run.end.WriteReport(path));
    return ReadFile(path);
  }

  TempDir dir;
  FinishedRun run{Mode::Console};
};

// The expected text reuses the report's table helpers, so only labels, values, colours and the
// text between tables are pinned. The <, & and > in the base directory must come out escaped, and
// a run without failures or warnings has no failure, warning or debug sections.
TEST_F(WriteReportTest, WritesTheWholeDocumentLineByLine) {
  run.settings.BaseDirectory = "/work/<a&b>/";
  run.settings.TestingTime = 125;
  run.state.CorrectFileCount = 1;
  run.state.CorrectFiles = "t/one.kl";
  run.end.FinishRun(0, 3, 1, 125);
  const std::string expected =
      "<HTML><HEAD><TITLE>Vorantis 1.1 - Test report</TITLE></HEAD>\r\n"
      "<body bgcolor=\"#FFFFDF\" link=\"#009999\" vlink=\"#006666\" alink=\"#00CCCC\">\r\n"
      "<BR><HR><center>\r\n"
      "<H2>Vorantis - Test report</H2></center>\r\n"
      "<HR><BR>\r\n"
      "\r\n"
      "<b>Statistics:</b>\r\n"
      "<blockquote>\r\n" +
      TableStart() + TableRow("Date", "08/07/2026 - 12:04:05", "#FFFFFF") +
      TableRow("Vorantis Version", HtmlEscape(VersionBanner()), "#FFFFFF") +
      TableRow("Compiler Version", "Compiler &lt;1.0&gt;", "#FFFFFF") +
      TableRow("Operatingsystem", HtmlEscape(OperatingSystemName()), "#FFFFFF") +
      TableRow("Testfiles", "1  (1 correct, 0 with errors, 0 skipped)", "#FFFFFF") +
      TableRow("Successful tests", "3", "#FFFFFF") + TableRow("Failures", "0", "#FFFFFF") +
      TableRow("Parser Warnings", "0", "#FFFFFF") +
      TableRow("Options", "Abort tests on first error.", "#FFFFFF") +
      TableRow("Testing time", "2 minutes, 5 seconds", "#FFFFFF") +
      TableRow("Status", "All tests completed.", "#FFFFFF") + TableEnd() +
      "</blockquote><br>\r\n"
      "\r\n"
      "<b>Base Directory:</b>\r\n"
      "<blockquote><pre>\r\n"
      "/work/&lt;a&amp;b&gt;/\r\n"
      "</pre></blockquote>\r\n"
      "\r\n"
      "<b>Correct files:</b>\r\n"
      "<blockquote><pre>\r\n"
      "t/one.kl\r\n"
      "</pre></blockquote>\r\n"
      "\r\n"
      "<HR>\r\n"
      "</body></html>\r\n";
  EXPECT_EQ(Written(), expected);
  // The expected document reuses OperatingSystemName, so only this line checks that function's own
  // value.
  EXPECT_TRUE(OperatingSystemName().starts_with("Linux "));
}

// Hidden warnings are still counted with a note that they are not listed. A window cancel gives
// the aborted-by-the-user status, an empty correct list shows (none), and debug output is escaped
// line by line.
TEST_F(WriteReportTest, RowsAndListsFollowTheRun) {
  run.settings.HideWarnings = true;
  run.settings.GuiMode = true;
  run.settings.CancelRequested = true;
  run.state.WarningCount = 2;
  run.state.DebugOutput = "x < y\r\nsecond";
  run.end.FinishRun(3, 0, 1, 0);
  const std::string report = Written();
  for (const std::string& part :
       {TableRow("Failures", "3", "#FF8000"),
        TableRow("Parser Warnings", "2 (warnings not listed)", "#F0D30F"),
        TableRow("Options", "Hide warnings, Abort tests on first error.", "#FFFFFF"),
        TableRow("Status", "Testing aborted by the user.", "#F0D30F"),
        std::string("<b>Correct files:</b>\r\n<blockquote><pre>\r\n(none)\r\n"),
        std::string("<b>Output from UnitDebug() statements:</b>\r\n<blockquote><pre>\r\nx &lt; "
                    "y\r\nsecond\r\n")})
    EXPECT_NE(report.find(part), std::string::npos) << part;
}

// The expected text is built from state after FinishRun, so only the framing is pinned: each open
// section gets its (back) link and </blockquote>, with warnings directly after failures and before
// the closing rule.
TEST_F(WriteReportTest, ClosesTheLastFailureAndWarningSections) {
  run.Record().BeginFile("/work/t/a.kl", 0, 1);
  run.Record().RecordTestFailure(FailureKind::Fail, "FAIL", "/work/t/a.kl", "4", "(no parameters)",
                                 "m", "T");
  run.Record().RecordParserWarning("careful", "/work/t/a.kl", "/work/t/a.kl", 2);
  run.end.FinishRun(1, 0, 1, 0);
  const std::string report = Written();
  const std::string failures =
      "<HR><center><b>Failed Tests and Error messages</b></center><hr><br>\r\n\r\n" +
      run.state.FailureSections + "\r\n<a href=\"#failfiles\">(back)</a>\r\n</blockquote>\r\n\r\n";
  const std::string warnings = "<HR><center><b>Parser warnings</b></center><hr><br>\r\n\r\n" +
                               run.state.WarningSections +
                               "\r\n<a href=\"#warnfiles\">(back)</a>\r\n</blockquote>\r\n\r\n";
  EXPECT_NE(report.find(failures + warnings + "<HR>\r\n</body></html>\r\n"), std::string::npos);
}

}  // namespace
