/*
 * Checks how Records turns test failures, parser errors, warnings, skipped files and debug output
 * into console or window lines and into the HTML sections kept in the fixture's state. The helpers
 * Table and Failure rebuild expected tables from the same TableStart, TableRow and TableEnd
 * fragments, whose exact bytes HtmlFragmentsTest pins. Per-file counts depend on call order:
 * BeginFile opens a file, later records classify it, and the expectations show its count is
 * settled once the next BeginFile or FinishFile runs. RecordLayoutTest runs each scenario in all
 * three modes on fresh fixtures.
 */
#include "report/records.h"

#include <gtest/gtest.h>

#include "report/html_fragments.h"
#include "report_fixture.h"

namespace {

using Lines = std::vector<std::string>;

// Builds an expected table from label, value and colour rows. Values go in as given, so callers
// pass text already in its escaped form.
std::string Table(const std::vector<std::array<std::string, 3>>& rows) {
  std::string table = TableStart();
  for (const auto& [label, value, colour] : rows) table += TableRow(label, value, colour);
  return table + TableEnd();
}

// The five-row table every test failure here leaves: the error row in orange, then message, line
// and test in white, and the /UNICODE variant that all these failure calls use.
std::string Failure(const char* error, const char* message, const char* line, const char* test) {
  return Table({{"Error", error, "#FF8000"},
                {"Message", message, "#FFFFFF"},
                {"Line", line, "#FFFFFF"},
                {"Test", test, "#FFFFFF"},
                {"Compiled with", "/UNICODE", "#FFFFFF"}});
}

// Exact bytes, CRLF line ends included, since other tests compare whole sections built from these
// fragments.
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

// Two failures in a.kl share one section, separated by CRLF, <br> and a blank line. The section
// closes with a (back) link only when b.kl begins, while the expected text for the last file ends
// right after its table. Anchors and section names number files from 1.
TEST(FailureSectionsTest, TwoFailuresInOneFileAndOneInTheNext) {
  ReportFixture f(Mode::Console);
  Records& r = f.Record();
  // Starts from empty records so the counts below come only from these calls.
  r.ResetRecords();
  r.BeginFile("/work/a.kl", 0, 2);
  r.RecordTestFailure(FailureKind::Fail, "FAIL", "/work/a.kl", "3", "/UNICODE", "m1", "T1");
  r.RecordTestFailure(FailureKind::Fail, "FAIL", "/work/a.kl", "4", "/UNICODE", "m2", "T2");
  r.BeginFile("/work/b.kl", 1, 2);
  r.RecordTestFailure(FailureKind::Fail, "FAIL", "/work/b.kl", "5", "/UNICODE", "m3", "T3");
  r.FinishFile();
  // A file counts once however many failures it holds, so three failures over two files give 2.
  EXPECT_EQ(f.state.FailedFileCount, 2);
  EXPECT_EQ(f.state.CorrectFileCount, 0);
  EXPECT_EQ(f.state.FailedFileLinks, "<a href=\"#file1\">a.kl</a>\r\n<a href=\"#file2\">b.kl</a>");
  EXPECT_EQ(f.state.FailureSections,
            "<b><a name=\"file1\">a.kl</a></b>\r\n<blockquote>\r\n" +
                Failure("Fail() called", "m1", "3", "T1()") + "\r\n<br>\r\n\r\n" +
                Failure("Fail() called", "m2", "4", "T2()") +
                "<a href=\"#failfiles\">(back)</a>\r\n</blockquote>\r\n\r\n"
                "<b><a name=\"file2\">b.kl</a></b>\r\n<blockquote>\r\n" +
                Failure("Fail() called", "m3", "5", "T3()"));
}

// File name, assert expression and message all come from outside and must be escaped. The text
// after the ASSERTFAIL prefix lands inside Assert(...), and the last check makes sure no raw
// <script> survives anywhere in the sections.
TEST(FailureSectionsTest, TextFromSourcesAndProgramsIsEscaped) {
  ReportFixture f(Mode::Console);
  f.Record().BeginFile("/work/<a>.kl", 0, 1);
  f.Record().RecordTestFailure(FailureKind::AssertFail, "ASSERTFAIL:x<1 & y", "/work/<a>.kl", "1",
                               "/UNICODE", "<script>", "T");
  EXPECT_EQ(f.state.FailedFileLinks, "<a href=\"#file1\">&lt;a&gt;.kl</a>");
  EXPECT_NE(f.state.FailureSections.find("Assert(x&lt;1 &amp; y) failed"), std::string::npos);
  EXPECT_NE(f.state.FailureSections.find(">&lt;script&gt;<"), std::string::npos);
  EXPECT_EQ(f.state.FailureSections.find("<script>"), std::string::npos);
}

// Each of four files ends in exactly one of correct, skipped or failed. A warning alone still
// counts as correct, a file with no record counts as correct once the next BeginFile starts, and
// FinishFile settles the last one. Lists join with CRLF and carry no trailing separator.
TEST(FileCountsTest, EveryFileEndsInExactlyOneCount) {
  ReportFixture f(Mode::Console);
  Records& r = f.Record();
  r.BeginFile("/work/warned.kl", 0, 4);
  r.RecordParserWarning("w", "/work/warned.kl", "/work/warned.kl", 2);
  r.BeginFile("/work/skipped.kl", 1, 4);
  r.RecordSkippedFile("/work/skipped.kl");
  r.BeginFile("/work/ok.kl", 2, 4);
  r.BeginFile("/work/last-skipped.kl", 3, 4);
  r.RecordSkippedFile("/work/last-skipped.kl");
  r.FinishFile();
  EXPECT_EQ(f.state.CorrectFileCount, 2);
  EXPECT_EQ(f.state.CorrectFiles, "warned.kl\r\nok.kl");
  EXPECT_EQ(f.state.SkippedFileCount, 2);
  EXPECT_EQ(f.state.SkippedFiles, "skipped.kl\r\nlast-skipped.kl");
  EXPECT_EQ(f.state.FailedFileCount, 0);
  EXPECT_EQ(f.state.WarnedFileLinks, "<a href=\"#warn1\">warned.kl</a>");
  EXPECT_EQ(f.state.WarningSections,
            "<b><a name=\"warn1\">warned.kl</a></b>\r\n<blockquote>\r\n" +
                Table({{"Warning", "w", "#F0D30F"}, {"Line", "2", "#FFFFFF"}}));
}

// With HideWarnings the warning still adds to WarningCount but produces no output line, no
// warned-file entry and no section, while the skip is still counted and listed.
TEST(FileCountsTest, HiddenWarningsAreCountedButNeitherShownNorListed) {
  for (Mode mode : {Mode::Console, Mode::Window}) {
    ReportFixture f(mode);
    f.settings.HideWarnings = true;
    f.Record().BeginFile("/work/a.kl", 0, 1);
    f.Record().RecordParserWarning("w", "/work/a.kl", "/work/a.kl", 2);
    f.Record().RecordSkippedFile("/work/a.kl");
    Lines out = f.Output();
    // Seven events, the same sequence LogFileStart gives in the window: two labels, one log line,
    // three bar values and a pump.
    if (mode == Mode::Window) out.erase(out.begin(), out.begin() + 7);  // the file start
    EXPECT_EQ(out, Lines{});
    EXPECT_EQ(f.state.WarningCount, 1);
    EXPECT_EQ(f.state.WarnedFileCount, 0);
    EXPECT_EQ(f.state.WarningSections, "");
    EXPECT_EQ(f.state.SkippedFileCount, 1);
    EXPECT_EQ(f.state.SkippedFiles, "a.kl");
  }
}

// ResetRecords after records exist clears the current file as well, so the FinishFile that follows
// has no file to count and adds nothing.
TEST(FileCountsTest, ResetEmptiesEverything) {
  ReportFixture f(Mode::Console);
  f.Record().BeginFile("/work/a.kl", 0, 1);
  f.Record().RecordDebugOutput("d");
  f.Record().RecordParserError("e", "/work/a.kl", "/work/a.kl", -1);
  f.Record().ResetRecords();
  f.Record().FinishFile();
  EXPECT_EQ(f.state.CurrentFile, "");
  EXPECT_EQ(f.state.CorrectFileCount, 0);
  EXPECT_EQ(f.state.FailureSections, "");
  EXPECT_EQ(f.state.DebugOutput, "");
}

// Like ProgressCase, but it also holds the HTML table the record should leave. The test takes that
// table from the first "<table" in failure plus warning sections, which drops any file heading
// before it.
struct RecordCase {
  const char* name;
  std::function<void(Records&)> record;
  Lines console;
  Lines verbose;
  Lines window;
  std::string table;  // the failure or warning table, "" for none
};

void PrintTo(const RecordCase& c, std::ostream* out) { *out << c.name; }

class RecordLayoutTest : public testing::TestWithParam<RecordCase> {};

TEST_P(RecordLayoutTest, ShowsTheRecordInEachLayoutAndKeepsItsTable) {
  const RecordCase& c = GetParam();
  for (auto [mode, expected] :
       {std::pair{Mode::Console, c.console}, std::pair{Mode::VerboseConsole, c.verbose},
        std::pair{Mode::Window, c.window}}) {
    ReportFixture f(mode);
    // Sets the input file directly, without BeginFile, so no file-start lines reach the output;
    // records naming another file are compared against this name.
    f.state.CurrentFile = "t.kl";
    c.record(f.Record());
    EXPECT_EQ(f.Output(), expected) << "mode " << static_cast<int>(mode);
    std::string sections = f.state.FailureSections + f.state.WarningSections;
    std::size_t tableAt = sections.find("<table");
    EXPECT_EQ(tableAt == std::string::npos ? "" : sections.substr(tableAt), c.table);
  }
}

// The skip message is the same in every layout; only the plain console puts a file line before it.
const char* const kSkip = "  Warning: No valid ProcedureUnit Keywords found. Skipping this file.";

// Plain console lines use right-aligned labels, and verbose adds a leading blank line for failures
// and errors. The window logs the same fields as N| lines with the verdict as an E| line and ends
// each record with a pump. Verbose drops the file line for parser warnings, and debug output shows
// only in verbose and window.
INSTANTIATE_TEST_SUITE_P(
    Records, RecordLayoutTest,
    testing::Values(
        RecordCase{"assert failure",
                   [](Records& r) {
                     // The text after the ASSERTFAIL prefix, here " a = b" with its leading space,
                     // goes inside Assert( ). The HTML error row drops the "!" the console shows,
                     // and the line row names t/x.kl because it differs from t.kl.
                     r.RecordTestFailure(FailureKind::AssertFail, "ASSERTFAIL: a = b",
                                         "/work/t/x.kl", "7", "/UNICODE", "sum", "Add");
                   },
                   {"     File: t/x.kl", "     Line: 7", " Compiled: /UNICODE", "     Test: Add()",
                    "  Message: sum", "", "  Assert( a = b) failed!"},
                   {"", "     File: t/x.kl", "     Line: 7", " Compiled: /UNICODE",
                    "     Test: Add()", "  Message: sum", "", "  Assert( a = b) failed!"},
                   {"N|", "N|File: t/x.kl", "N|Line: 7", "N|Compiled: /UNICODE", "N|Test: Add()",
                    "N|Message: sum", "N|", "E|  Assert( a = b) failed!", "pump"},
                   // A line of another file than the input file t.kl names its file.
                   Failure("Assert( a = b) failed", "sum", "7 (t/x.kl)", "Add()")},
        RecordCase{"short assert message gives an empty expression",
                   [](Records& r) {
                     // A bare ASSERTFAIL with empty file, line and message still prints every
                     // field with empty values, and the expression becomes empty: Assert().
                     r.RecordTestFailure(FailureKind::AssertFail, "ASSERTFAIL", "", "", "/UNICODE",
                                         "", "A");
                   },
                   {"     File: ", "     Line: ", " Compiled: /UNICODE", "     Test: A()",
                    "  Message: ", "", "  Assert() failed!"},
                   {"", "     File: ", "     Line: ", " Compiled: /UNICODE", "     Test: A()",
                    "  Message: ", "", "  Assert() failed!"},
                   {"N|", "N|File: ", "N|Line: ", "N|Compiled: /UNICODE", "N|Test: A()",
                    "N|Message: ", "N|", "E|  Assert() failed!", "pump"},
                   Failure("Assert() failed", "", "", "A()")},
        RecordCase{"signal",
                   [](Records& r) {
                     // The console says "Fatal error signal received!" while the table words the
                     // same verdict as "Received fatal error signal".
                     r.RecordTestFailure(FailureKind::Signal, "SIGNAL", "/work/t.kl", "1",
                                         "/UNICODE", "", "S");
                   },
                   {"     File: t.kl", "     Line: 1", " Compiled: /UNICODE", "     Test: S()",
                    "  Message: ", "", "  Fatal error signal received!"},
                   {"", "     File: t.kl", "     Line: 1", " Compiled: /UNICODE", "     Test: S()",
                    "  Message: ", "", "  Fatal error signal received!"},
                   {"N|", "N|File: t.kl", "N|Line: 1", "N|Compiled: /UNICODE", "N|Test: S()",
                    "N|Message: ", "N|", "E|  Fatal error signal received!", "pump"},
                   Failure("Received fatal error signal", "", "1", "S()")},
        RecordCase{"on error",
                   [](Records& r) {
                     r.RecordTestFailure(FailureKind::OnError, "ONERROR", "/work/t.kl", "2",
                                         "/UNICODE", "m", "O");
                   },
                   {"     File: t.kl", "     Line: 2", " Compiled: /UNICODE", "     Test: O()",
                    "  Message: m", "", "  Error caught by OnError library!"},
                   {"", "     File: t.kl", "     Line: 2", " Compiled: /UNICODE", "     Test: O()",
                    "  Message: m", "", "  Error caught by OnError library!"},
                   {"N|", "N|File: t.kl", "N|Line: 2", "N|Compiled: /UNICODE", "N|Test: O()",
                    "N|Message: m", "N|", "E|  Error caught by OnError library!", "pump"},
                   Failure("Error caught by OnError library", "m", "2", "O()")},
        RecordCase{
            "start failure",
            [](Records& r) { r.RecordStartFailure("/UNICODE", "/work/t.kl"); },
            {"    File : t.kl", " Compiled: /UNICODE", "    Error: Cannot execute program."},
            {"", "    File : t.kl", " Compiled: /UNICODE", "    Error: Cannot execute program."},
            {"N|", "N|File : t.kl", "N|Compiled: /UNICODE", "E|Error: Cannot execute program.",
             "pump"},
            Failure("Cannot execute program", "", "", "()")},
        RecordCase{"pipe failure",
                   [](Records& r) { r.RecordPipeFailure("/UNICODE", "/work/t.kl"); },
                   {"    File : t.kl", " Compiled: /UNICODE",
                    "    Error: Cannot create pipes for communication."},
                   {"", "    File : t.kl", " Compiled: /UNICODE",
                    "    Error: Cannot create pipes for communication."},
                   {"N|", "N|File : t.kl", "N|Compiled: /UNICODE",
                    "E|Error: Cannot create pipes for communication.", "pump"},
                   Failure("Cannot create pipes for communication.", "", "", "()")},
        RecordCase{"compiler error of three lines",
                   [](Records& r) {
                     // Compiler output is split on CRLF. The console indents each line by two, the
                     // window logs each as a normal line, and the table escapes the text and joins
                     // it with <br>, so "<b>" stays raw on screen but not in HTML.
                     r.RecordCompilerError("/UNICODE", "one\r\ntwo <b>\r\nthree", "/work/t.kl");
                   },
                   {"    File : t.kl", " Compiled: /UNICODE", "    Error: Compiler Error", "  one",
                    "  two <b>", "  three"},
                   {"", "    File : t.kl", " Compiled: /UNICODE", "    Error: Compiler Error",
                    "  one", "  two <b>", "  three"},
                   {"N|", "N|File : t.kl", "N|Compiled: /UNICODE", "E|Error: Compiler Error",
                    "N|one", "N|two <b>", "N|three", "pump"},
                   Table({{"Error", "Compiler Error", "#FF8000"},
                          {"Message", "one<br>two &lt;b&gt;<br>three", "#FFFFFF"},
                          {"Compiled with", "/UNICODE", "#FFFFFF"}})},
        RecordCase{"parser error in the main file without a line",
                   [](Records& r) {
                     // Line -1 means no line: only the file and message are shown, and the window
                     // leaves out the file line altogether.
                     r.RecordParserError("Cannot read sourcefile.", "/work/t.kl", "/work/t.kl", -1);
                   },
                   {"         File : t.kl", "  Parser Error: Cannot read sourcefile."},
                   {"", "         File : t.kl", "  Parser Error: Cannot read sourcefile."},
                   {"N|", "E|  Parser Error: Cannot read sourcefile.", "pump"},
                   Table({{"Parser Error", "Cannot read sourcefile.", "#FF8000"}})},
        RecordCase{
            "parser error in an include",
            [](Records& r) { r.RecordParserError("bad", "/work/t.kl", "/work/inc.kl", 4); },
            {"         File : t.kl", "  Parser Error: bad", " IncludeFile: /work/inc.kl",
             "        Line: 4"},
            {"", "         File : t.kl", "  Parser Error: bad", " IncludeFile: /work/inc.kl",
             "        Line: 4"},
            {"N|", "E|  Parser Error: bad", "N|  IncludeFile: /work/inc.kl", "E|  Line: 4", "pump"},
            Table({{"Parser Error", "bad", "#FF8000"},
                   {"IncludeFile", "/work/inc.kl", "#FFFFFF"},
                   {"Line", "4", "#FFFFFF"}})},
        RecordCase{
            "parser warning in an include",
            [](Records& r) { r.RecordParserWarning("odd", "/work/t.kl", "/work/inc.kl", 9); },
            {"         File : t.kl", "Parser Warning: odd", " IncludeFile: /work/inc.kl",
             "        Line: 9"},
            {"Parser Warning: odd", " IncludeFile: /work/inc.kl", "        Line: 9"},
            {"E|  Parser Warning: odd", "E|  IncludeFile: /work/inc.kl", "E|  Line: 9", "pump"},
            Table({{"Warning", "odd", "#F0D30F"},
                   {"IncludeFile", "/work/inc.kl", "#FFFFFF"},
                   {"Line", "9", "#FFFFFF"}})},
        RecordCase{"skipped file",
                   [](Records& r) { r.RecordSkippedFile("/work/t.kl"); },
                   {"  File : t.kl", kSkip},
                   {kSkip},
                   {std::string("E|") + kSkip, "pump"},
                   ""},
        RecordCase{"debug output",
                   [](Records& r) { r.RecordDebugOutput("value 3"); },
                   {},
                   {"  Debug: value 3"},
                   {"D|Debug: value 3", "pump"},
                   ""},
        // Text from a test program cannot move the console's cursor or change its terminal.
        RecordCase{
            "control characters from a test program",
            [](Records& r) {
              r.RecordTestFailure(FailureKind::Fail, "FAIL", "/work/t.kl", "1", "/UNICODE",
                                  "\x1B[2Jgone\r\n\tx\xC2\x9B\x7F\xC3\xA9", "T\a");
            },
            {"     File: t.kl", "     Line: 1", " Compiled: /UNICODE", "     Test: T\\x07()",
             "  Message: \\x1B[2Jgone\\x0D\\x0A\tx\\u009B\\x7F\xC3\xA9", "", "  Fail() called!"},
            {"", "     File: t.kl", "     Line: 1", " Compiled: /UNICODE", "     Test: T\\x07()",
             "  Message: \\x1B[2Jgone\\x0D\\x0A\tx\\u009B\\x7F\xC3\xA9", "", "  Fail() called!"},
            {"N|", "N|File: t.kl", "N|Line: 1", "N|Compiled: /UNICODE", "N|Test: T\a()",
             "N|Message: \x1B[2Jgone\r\n\tx\xC2\x9B\x7F\xC3\xA9", "N|", "E|  Fail() called!",
             "pump"},
            Failure("Fail() called", "\x1B[2Jgone\r\n\tx\xC2\x9B\x7F\xC3\xA9", "1", "T\a()")},
        RecordCase{"debug output with control characters",
                   [](Records& r) { r.RecordDebugOutput("\x1B]0;title\x07"); },
                   {},
                   {"  Debug: \\x1B]0;title\\x07"},
                   {"D|Debug: \x1B]0;title\x07", "pump"},
                   ""}));

// A line in the tested file shows the bare number, even when the path has a ./ segment or is
// empty. Any other file is added in brackets relative to the base, as on the console, so
// /elsewhere/d.kli gives "4 (../elsewhere/d.kli)".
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
  // A fresh fixture per case, so only one failure section exists to search.
  for (const Case& c : cases) {
    ReportFixture f(Mode::Console);
    f.Record().BeginFile("/work/t.kl", 0, 1);
    f.Record().RecordTestFailure(FailureKind::Fail, "FAIL", c.file, "4", "/UNICODE", "m", "T");
    EXPECT_NE(f.state.FailureSections.find(TableRow("Line", c.row, "#FFFFFF")), std::string::npos)
        << c.file;
  }
}

// Debug output is kept in state in every mode, even the plain console that shows none of it, and
// entries join with CRLF.
TEST(DebugOutputTest, IsKeptInEveryMode) {
  for (Mode mode : {Mode::Console, Mode::VerboseConsole, Mode::Window}) {
    ReportFixture f(mode);
    f.Record().RecordDebugOutput("a");
    f.Record().RecordDebugOutput("b");
    EXPECT_EQ(f.state.DebugOutput, "a\r\nb");
  }
}

}  // namespace
