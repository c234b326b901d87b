// The HTML report: the fragments and lists each event leaves in the ReportState, and the
// document written from them at the end of the run.

#include "report/html_report.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

#include "report/debug_bound.h"
#include "report/html_fragments.h"
#include "run/version_banner.h"
#include "support/temp_dir.h"

namespace vorantis {

namespace {

using vorantis::test_support::TempDir;

// Builds an expected table from label, value and colour triples with the same helpers the report
// uses, so tests compare whole tables at once.
std::string Table(const std::vector<std::array<std::string, 3>>& rows) {
  std::string table = TableStart();
  for (const auto& [label, value, colour] : rows) table += TableRow(label, value, colour);
  return table + TableEnd();
}

// The error row takes the failure colour. Every test failure below was compiled with /UNICODE,
// which fills the last row.
std::string Failure(const char* error, const char* message, const char* line, const char* test) {
  return Table({{"Error", error, "#FF8000"},
                {"Message", message, "#FFFFFF"},
                {"Line", line, "#FFFFFF"},
                {"Test", test, "#FFFFFF"},
                {"Compiled with", "/UNICODE", "#FFFFFF"}});
}

// Gives the debug output tests a way to begin a new test, which starts a fresh per-test bound.
TestStarted Start(const char* name) { return TestStarted{name, 1, 2, 0, 1}; }

// Binary mode keeps \r\n line ends intact for exact comparison.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// A report over the base directory /work/.
struct Report {
  Report() { settings.BaseDirectory = "/work/"; }
  // Delivers the events in the given order, as a run would.
  void Raise(std::initializer_list<RunEvent> events) {
    for (const RunEvent& event : events) report.OnEvent(event);
  }

  RunSettings settings;
  ReportState state;
  // Declared after settings and state, so both exist before HtmlReport is built from them.
  HtmlReport report{settings, state};
};

// Each row puts its label, followed by a colon, in a grey right-aligned cell 120 wide, and each
// line ends in \r\n. HtmlEscape escapes both quote kinds as well as <, > and &.
TEST(HtmlFragmentsTest, TableLayoutIsExact) {
  EXPECT_EQ(
      TableStart(),
      "<table border=0 cellspacing=0 cellpadding=0 width=\"90%\">\r\n<tr><td bgcolor=#000000>\r\n"
      "<table border=0 cellspacing=1 cellpadding=3 width=\"100%\">\r\n");
  EXPECT_EQ(TableRow("Line", "12", "#FFFFFF"),
            "  <tr><td bgcolor=#C0C0C0 align=right width=120>Line:</td>\r\n  <td "
            "bgcolor=#FFFFFF>12</td></tr>\r\n");
  EXPECT_EQ(TableEnd(), "</table></td></tr></table>\r\n");
  EXPECT_EQ(HtmlEscape("a<b & \"c\" 'd'>"), "a&lt;b &amp; &quot;c&quot; &#39;d&#39;&gt;");
  // The report is UTF-8: a byte that is not part of it becomes U+FFFD, well-formed text stays.
  EXPECT_EQ(HtmlEscape("a\xFF\xC3\xA9\xE2\x82<\xF0\x9F\x98\x80\xC0\xAF\xED\xA0\x80"),
            "a\uFFFD\xC3\xA9\uFFFD\uFFFD&lt;\xF0\x9F\x98\x80\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD");
}

struct EscapeCase {
  const char* name;
  std::string text;
  std::string html;
};

// gtest prints a parameter through PrintTo, so a failing case shows its name instead of raw bytes.
void PrintTo(const EscapeCase& c, std::ostream* out) { *out << c.name; }

class HtmlEscapeTest : public testing::TestWithParam<EscapeCase> {};

// Control characters show as the console shows them, never raw in the page.
TEST_P(HtmlEscapeTest, ShowsControlCharactersVisibly) {
  EXPECT_EQ(HtmlEscape(GetParam().text), GetParam().html);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, HtmlEscapeTest,
    testing::Values(EscapeCase{"C0 controls", std::string("a\x1B[31m\x07\x0B\x0C\x01") + '\0' + "b",
                               "a\\x1B[31m\\x07\\x0B\\x0C\\x01\\x00b"},
                    EscapeCase{"DEL and C1 controls", "\x7F\xC2\x85\xC2\x9F",
                               "\\x7F\\u0085\\u009F"},
                    EscapeCase{"non-characters", "\xEF\xBF\xBF\xEF\xBF\xBE", "\uFFFD\uFFFD"},
                    EscapeCase{"line ends, tabs and other text stay",
                               "a\tb\r\nc \xC2\xA0 \xC3\xA9 \xEF\xBF\xBD",
                               "a\tb\r\nc \xC2\xA0 \xC3\xA9 \xEF\xBF\xBD"}));

struct TableCase {
  const char* name;
  RunEvent event;
  std::string table;  // the failure or warning table, "" for none
};

// Names the case in test output instead of printing the event.
void PrintTo(const TableCase& c, std::ostream* out) { *out << c.name; }

class HtmlReportTableTest : public testing::TestWithParam<TableCase> {};

// The current file is set directly to t.kl. Cutting from the first <table drops the file heading
// so only the table is compared, and an event that leaves no table yields "".
TEST_P(HtmlReportTableTest, KeepsTheTableOfEachEvent) {
  Report r;
  r.state.CurrentFile = "t.kl";
  r.report.OnEvent(GetParam().event);
  const std::string sections = r.state.FailureSections + r.state.WarningSections;
  const std::size_t tableAt = sections.find("<table");
  EXPECT_EQ(tableAt == std::string::npos ? "" : sections.substr(tableAt), GetParam().table);
}

// Each failure kind has its own Error text. An assert keeps the text after the colon, leading
// space included, inside Assert(...), and a bare ASSERTFAIL gives Assert(). Launch failures have
// no line and an empty test name shown as (). Compiler messages turn line breaks into <br> and
// name included files relative to the base directory. Parser problems add IncludeFile only for
// another file and Line only for a line number other than -1. Warnings take the warning colour.
INSTANTIATE_TEST_SUITE_P(
    Events, HtmlReportTableTest,
    testing::Values(
        TableCase{"fail",
                  TestFailed{FailureKind::Fail, "FAIL", "/work/t.kl", "3", "/UNICODE", "m", "F"},
                  Failure("Fail() called", "m", "3", "F()")},
        TableCase{"assert failure",
                  TestFailed{FailureKind::AssertFail, "ASSERTFAIL: a = b", "/work/t/x.kl", "7",
                             "/UNICODE", "sum", "Add"},
                  // A line of another file than the input file t.kl names its file.
                  Failure("Assert( a = b) failed", "sum", "7 (t/x.kl)", "Add()")},
        TableCase{"short assert message gives an empty expression",
                  TestFailed{FailureKind::AssertFail, "ASSERTFAIL", "", "", "/UNICODE", "", "A"},
                  Failure("Assert() failed", "", "", "A()")},
        TableCase{"signal",
                  TestFailed{FailureKind::Signal, "SIGNAL", "/work/t.kl", "1", "/UNICODE", "", "S"},
                  Failure("Received fatal error signal", "", "1", "S()")},
        TableCase{
            "time limit",
            TestFailed{FailureKind::Timeout, "TIMEOUT", "/work/t.kl", "", "/UNICODE",
                       "The test ran longer than 5 seconds.", "Loops"},
            Failure("Time limit exceeded", "The test ran longer than 5 seconds.", "", "Loops()")},
        TableCase{
            "on error",
            TestFailed{FailureKind::OnError, "ONERROR", "/work/t.kl", "2", "/UNICODE", "m", "O"},
            Failure("Error caught by OnError library", "m", "2", "O()")},
        TableCase{"start failure",
                  LaunchFailed{LaunchProblem::CannotStart, "/UNICODE", "/work/t.kl"},
                  Failure("Cannot execute program", "", "", "()")},
        TableCase{"pipe failure", LaunchFailed{LaunchProblem::NoPipe, "/UNICODE", "/work/t.kl"},
                  Failure("Cannot create pipes for communication.", "", "", "()")},
        TableCase{"compiler error of three lines",
                  CompilerFailed{"/UNICODE",
                                 "one\r\nIn included file: /work/two <b>.kli(Line: 2)\r\nthree",
                                 "/work/t.kl"},
                  Table({{"Error", "Compiler Error", "#FF8000"},
                         {"Message", "one<br>In included file: two &lt;b&gt;.kli(Line: 2)<br>three",
                          "#FFFFFF"},
                         {"Compiled with", "/UNICODE", "#FFFFFF"}})},
        TableCase{"parser error in the main file without a line",
                  ParserProblem{false, "Cannot read sourcefile.", "/work/t.kl", "/work/t.kl", -1},
                  Table({{"Parser Error", "Cannot read sourcefile.", "#FF8000"}})},
        TableCase{"parser error in an include",
                  ParserProblem{false, "bad", "/work/t.kl", "/work/inc.kl", 4},
                  Table({{"Parser Error", "bad", "#FF8000"},
                         {"IncludeFile", "/work/inc.kl", "#FFFFFF"},
                         {"Line", "4", "#FFFFFF"}})},
        TableCase{"parser warning in an include",
                  ParserProblem{true, "odd", "/work/t.kl", "/work/inc.kl", 9},
                  Table({{"Warning", "odd", "#F0D30F"},
                         {"IncludeFile", "/work/inc.kl", "#FFFFFF"},
                         {"Line", "9", "#FFFFFF"}})},
        TableCase{
            "control characters from a test program",
            TestFailed{FailureKind::Fail, "FAIL", "/work/t.kl", "1", "/UNICODE",
                       "\x1B[2Jgone\r\n\tx\xC2\x9B\x7F\xC3\xA9", "T\a"},
            Failure("Fail() called", "\\x1B[2Jgone\r\n\tx\\u009B\\x7F\xC3\xA9", "1", "T\\x07()")},
        TableCase{"skipped file", FileSkipped{"/work/t.kl"}, ""},
        TableCase{"debug output", DebugOutput{"value 3"}, ""}));

// A file's failures share one section: its anchor is numbered by the file's place in the failure
// list, and the failures are separated by <br>. The next file's heading first closes the earlier
// section with a (back) link, while the last section stays open until the report is written.
TEST(FailureSectionsTest, TwoFailuresInOneFileAndOneInTheNext) {
  Report r;
  r.Raise({RunStarted{"v", 2}, FileStarted{"/work/a.kl", 0, 2},
           TestFailed{FailureKind::Fail, "FAIL", "/work/a.kl", "3", "/UNICODE", "m1", "T1"},
           TestFailed{FailureKind::Fail, "FAIL", "/work/a.kl", "4", "/UNICODE", "m2", "T2"},
           FileFinished{"/work/a.kl"}, FileStarted{"/work/b.kl", 1, 2},
           TestFailed{FailureKind::Fail, "FAIL", "/work/b.kl", "5", "/UNICODE", "m3", "T3"},
           FileFinished{"/work/b.kl"}});
  // Each file counts once as failed, even though a.kl failed twice.
  EXPECT_EQ(r.state.FailedFileCount, 2);
  EXPECT_EQ(r.state.CorrectFileCount, 0);
  EXPECT_EQ(r.state.FailedFileLinks, "<a href=\"#file1\">a.kl</a>\r\n<a href=\"#file2\">b.kl</a>");
  EXPECT_EQ(r.state.FailureSections,
            "<b><a name=\"file1\">a.kl</a></b>\r\n<blockquote>\r\n" +
                Failure("Fail() called", "m1", "3", "T1()") + "\r\n<br>\r\n\r\n" +
                Failure("Fail() called", "m2", "4", "T2()") +
                "<a href=\"#failfiles\">(back)</a>\r\n</blockquote>\r\n\r\n"
                "<b><a name=\"file2\">b.kl</a></b>\r\n<blockquote>\r\n" +
                Failure("Fail() called", "m3", "5", "T3()"));
}

// File names, assert expressions and messages all pass through HtmlEscape, so no markup from
// sources or test programs reaches the page; the last check finds no raw tag anywhere.
TEST(FailureSectionsTest, TextFromSourcesAndProgramsIsEscaped) {
  Report r;
  r.Raise({FileStarted{"/work/<a>.kl", 0, 1},
           TestFailed{FailureKind::AssertFail, "ASSERTFAIL:x<1 & y", "/work/<a>.kl", "1",
                      "/UNICODE", "<script>", "T"}});
  EXPECT_EQ(r.state.FailedFileLinks, "<a href=\"#file1\">&lt;a&gt;.kl</a>");
  EXPECT_NE(r.state.FailureSections.find("Assert(x&lt;1 &amp; y) failed"), std::string::npos);
  EXPECT_NE(r.state.FailureSections.find(">&lt;script&gt;<"), std::string::npos);
  EXPECT_EQ(r.state.FailureSections.find("<script>"), std::string::npos);
}

// The Line row adds the failing file, relative to the base directory, only when it differs from
// the input file. /work/./t.kl counts as the same file, a file outside the base gets a ../ path,
// and an empty name leaves the bare line.
TEST(FailureSectionsTest, ALineInAnotherFileNamesThatFileAsTheConsoleShowsIt) {
  struct Case {
    std::string file, row;
  } cases[] = {
      {"/work/t.kl", "4"},
      {"/work/./t.kl", "4"},
      {"/work/lib/checks.kli", "4 (lib/checks.kli)"},
      {"/elsewhere/d.kli", "4 (../elsewhere/d.kli)"},
      {"", "4"},
  };
  for (const Case& c : cases) {
    Report r;
    r.Raise({FileStarted{"/work/t.kl", 0, 1},
             TestFailed{FailureKind::Fail, "FAIL", c.file, "4", "/UNICODE", "m", "T"}});
    EXPECT_NE(r.state.FailureSections.find(TableRow("Line", c.row, "#FFFFFF")), std::string::npos)
        << c.file;
  }
}

// A warning alone still leaves a file correct, and a skip keeps it out of the correct list. The
// lists are joined by \r\n, with no line end after the last entry.
TEST(FileCountsTest, EveryFileEndsInExactlyOneCount) {
  Report r;
  r.Raise({FileStarted{"/work/warned.kl", 0, 4},
           ParserProblem{true, "w", "/work/warned.kl", "/work/warned.kl", 2},
           FileFinished{"/work/warned.kl"}, FileStarted{"/work/skipped.kl", 1, 4},
           FileSkipped{"/work/skipped.kl"}, FileFinished{"/work/skipped.kl"},
           FileStarted{"/work/ok.kl", 2, 4}, FileFinished{"/work/ok.kl"},
           FileStarted{"/work/last-skipped.kl", 3, 4}, FileSkipped{"/work/last-skipped.kl"},
           FileFinished{"/work/last-skipped.kl"}});
  EXPECT_EQ(r.state.CorrectFileCount, 2);
  EXPECT_EQ(r.state.CorrectFiles, "warned.kl\r\nok.kl");
  EXPECT_EQ(r.state.SkippedFileCount, 2);
  EXPECT_EQ(r.state.SkippedFiles, "skipped.kl\r\nlast-skipped.kl");
  EXPECT_EQ(r.state.FailedFileCount, 0);
  EXPECT_EQ(r.state.WarnedFileLinks, "<a href=\"#warn1\">warned.kl</a>");
  EXPECT_EQ(r.state.WarningSections,
            "<b><a name=\"warn1\">warned.kl</a></b>\r\n<blockquote>\r\n" +
                Table({{"Warning", "w", "#F0D30F"}, {"Line", "2", "#FFFFFF"}}));
}

// The skip is counted on FileSkipped alone, without a FileFinished, and a hidden warning adds
// neither a warned file nor a section.
TEST(FileCountsTest, HiddenWarningsAreCountedButNotListed) {
  Report r;
  r.settings.HideWarnings = true;
  r.Raise({FileStarted{"/work/a.kl", 0, 1}, ParserProblem{true, "w", "/work/a.kl", "/work/a.kl", 2},
           FileSkipped{"/work/a.kl"}});
  EXPECT_EQ(r.state.WarningCount, 1);
  EXPECT_EQ(r.state.WarnedFileCount, 0);
  EXPECT_EQ(r.state.WarningSections, "");
  EXPECT_EQ(r.state.SkippedFileCount, 1);
  EXPECT_EQ(r.state.SkippedFiles, "a.kl");
}

// RunStarted arriving mid-file clears the current file, counts, sections and debug output, so the
// old file's FileFinished counts nothing.
TEST(FileCountsTest, ANewRunEmptiesEverything) {
  Report r;
  r.Raise({FileStarted{"/work/a.kl", 0, 1}, DebugOutput{"d"},
           ParserProblem{false, "e", "/work/a.kl", "/work/a.kl", -1}, RunStarted{"v", 1},
           FileFinished{"/work/a.kl"}});
  EXPECT_EQ(r.state.CurrentFile, "");
  EXPECT_EQ(r.state.CorrectFileCount, 0);
  EXPECT_EQ(r.state.FailureSections, "");
  EXPECT_EQ(r.state.DebugOutput, "");
}

// Lines are joined with \r\n, with none added after the last.
TEST(DebugOutputTest, IsKeptLineByLine) {
  Report r;
  r.Raise({DebugOutput{"a"}, DebugOutput{"b"}});
  EXPECT_EQ(r.state.DebugOutput, "a\r\nb");
}

// A test that writes without end keeps 1 MiB of it, then a note of what was cut; the next test
// has a bound of its own.
TEST(DebugOutputTest, KeepsABoundedAmountOfEachTest) {
  // The two halves fill the bound exactly; separators do not count toward it. So the 2 bytes bc
  // and all of d are cut, 3 in all, and the note follows as its own line before test Two's output.
  Report r;
  const std::string half(kDebugKeptPerTest / 2, 'a');
  r.Raise({Start("One"), DebugOutput{half}, DebugOutput{half + "bc"}, DebugOutput{"d"},
           Start("Two"), DebugOutput{"e"}, FileFinished{"/work/a.kl"}});
  EXPECT_EQ(r.state.DebugOutput, half + "\r\n" + half + "\r\n" +
                                     "[3 bytes of debug output cut; 1 MiB is kept per test]\r\ne");
}

// The kept part stays well-formed UTF-8: a character the bound falls into goes whole.
TEST(DebugBoundTest, CutsBetweenCharacters) {
  // most leaves 2 bytes of room. The next 5 bytes hold a 2-byte character that fills it and a
  // 3-byte one that is dropped whole rather than split, so 3 bytes are cut.
  DebugBound bound;
  const std::string most(kDebugKeptPerTest - 2, 'a');
  EXPECT_EQ(bound.Kept(most), most);
  EXPECT_EQ(bound.Kept("\xC3\xA9\xE2\x82\xAC"), "\xC3\xA9");  // é fits, € does not
  EXPECT_EQ(bound.Kept(""), std::nullopt);                    // nothing once cutting began
  EXPECT_EQ(bound.Note(), "[3 bytes of debug output cut; 1 MiB is kept per test]");
}

// TZ is pinned to UTC so the Date row is the same on any machine; each test passes its counts and
// status to the report through RunFinished.
class WriteReportTest : public ::testing::Test {
 protected:
  WriteReportTest() {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }
  // Fails the test if WriteReport returns false, then returns the file's bytes.
  std::string Written() {
    const std::string path = dir.Path() + "report.html";
    EXPECT_TRUE(r.report.WriteReport(path));
    return ReadFile(path);
  }

  TempDir dir;
  Report r;
};

// RunFinished here carries 0 failures, 3 passed, 1 file and 125 seconds, along with a compiler
// version whose angle brackets must come out escaped.
TEST_F(WriteReportTest, WritesTheWholeDocumentLineByLine) {
  r.settings.BaseDirectory = "/work/<a&b>/";
  r.state.CorrectFileCount = 1;
  r.state.CorrectFiles = "t/one.kl";
  // 1786104245 is 08/07/2026 - 12:04:05 UTC.
  r.Raise({RunFinished{0, 3, 1, 125, RunStatus::RunCompleted, 0, 1786104245, "Compiler <1.0>"}});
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
  // The expected document reuses OperatingSystemName, so only this line checks its own value.
  EXPECT_TRUE(OperatingSystemName().starts_with("Linux "));
}

TEST_F(WriteReportTest, RowsAndListsFollowTheRun) {
  r.settings.HideWarnings = true;
  r.state.WarningCount = 2;
  r.state.DebugOutput = "x < y\r\nsecond";
  r.Raise({RunFinished{3, 0, 1, 0, RunStatus::RunAbortedByUser}});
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

// The fixture's report is reused across cases; each RunFinished replaces the status before the
// file is rewritten.
TEST_F(WriteReportTest, TheStatusRowTellsHowTheRunEnded) {
  struct Case {
    RunStatus status;
    std::string row;
  } cases[] = {
      {RunStatus::RunCompleted, TableRow("Status", "All tests completed.", "#FFFFFF")},
      {RunStatus::RunAbortedOnFailure,
       TableRow("Status", "Testing aborted due to failed test.", "#FF8000")},
      {RunStatus::RunAbortedByUser, TableRow("Status", "Testing aborted by the user.", "#F0D30F")},
  };
  for (const Case& c : cases) {
    r.Raise({RunFinished{1, 0, 1, 0, c.status}});
    EXPECT_NE(Written().find(c.row), std::string::npos) << c.row;
  }
}

// The sections come from events here, and FileFinished leaves the last ones open: only WriteReport
// adds their (back) link and </blockquote>.
TEST_F(WriteReportTest, ClosesTheLastFailureAndWarningSections) {
  r.Raise({FileStarted{"/work/t/a.kl", 0, 1},
           TestFailed{FailureKind::Fail, "FAIL", "/work/t/a.kl", "4", "(no parameters)", "m", "T"},
           ParserProblem{true, "careful", "/work/t/a.kl", "/work/t/a.kl", 2},
           FileFinished{"/work/t/a.kl"}, RunFinished{1, 0, 1, 0, RunStatus::RunAbortedOnFailure}});
  const std::string report = Written();
  const std::string failures =
      "<HR><center><b>Failed Tests and Error messages</b></center><hr><br>\r\n\r\n" +
      r.state.FailureSections + "\r\n<a href=\"#failfiles\">(back)</a>\r\n</blockquote>\r\n\r\n";
  const std::string warnings = "<HR><center><b>Parser warnings</b></center><hr><br>\r\n\r\n" +
                               r.state.WarningSections +
                               "\r\n<a href=\"#warnfiles\">(back)</a>\r\n</blockquote>\r\n\r\n";
  EXPECT_NE(report.find(failures + warnings + "<HR>\r\n</body></html>\r\n"), std::string::npos);
}

// A missing directory fails at creation and /dev/full at writing; both return false instead of
// counting a partial report as written.
TEST_F(WriteReportTest, AFileThatCannotBeCreatedOrWrittenCompletelyIsAFailure) {
  EXPECT_FALSE(r.report.WriteReport(dir.Path() + "missing/report.html"));
  EXPECT_FALSE(r.report.WriteReport("/dev/full"));
}

}  // namespace

}  // namespace vorantis
