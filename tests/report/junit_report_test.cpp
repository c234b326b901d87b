// The JUnit file for the events of a run, on a clock the table sets, and the XML escaping.

#include "report/junit_report.h"

#include <gtest/gtest.h>

#include <ctime>
#include <sstream>

#include "report/debug_bound.h"
#include "report/xml_text.h"
#include "support/temp_dir.h"

namespace vorantis {

namespace {

using Lines = std::vector<std::string>;
using std::chrono::milliseconds;

// The time each event happens at, in milliseconds from the start of the run.
struct Step {
  // Document moves the clock to `at` before it hands this event to the report.
  RunEvent event;
  // Steps written without a time run with the clock set back to 0.
  int at = 0;
};

// A clock driven by the table: monotonic time is `now` milliseconds and wall time stays fixed, so
// the durations and timestamps in the document are exact.
class TableClock : public JunitClock {
 public:
  std::chrono::steady_clock::time_point Monotonic() const override {
    // Only differences between these points show up in the document, as durations in seconds with
    // three decimals.
    return std::chrono::steady_clock::time_point(milliseconds(now));
  }
  // A wall time of 0 read in UTC is why the suite timestamp reads 1970-01-01T00:00:00.
  std::int64_t WallSeconds() const override { return 0; }
  // Document sets this before each event, and the report reads it through Monotonic while handling
  // that event.
  int now = 0;
};

// Feeds RunStarted and then every step, in order, into a fresh report and returns the whole XML
// text; callers may pass settings, but the base directory and seed are always overwritten.
std::string Document(const std::vector<Step>& steps, RunSettings settings = {}) {
  // Timestamps are local time; UTC keeps the table the same everywhere.
  setenv("TZ", "UTC", 1);
  // tzset makes the C library take up the new TZ before the report formats any local time.
  tzset();
  // With this base, /work/a.kl is shown as a.kl in suite names, classnames and file attributes.
  settings.BaseDirectory = "/work/";
  // The seed comes out as the suite's seed property.
  settings.Seed = 42;
  TableClock clock;
  // The last argument becomes the suite's hostname attribute.
  JunitReport report(settings, clock, "host");
  // RunStarted goes in first, at time 0, and its compiler text becomes the compiler property.
  report.OnEvent(RunStarted{"Compiler 1.0", 1});
  for (const Step& step : steps) {
    // The clock moves before the event, so the report sees each event happen at its step's time.
    clock.now = step.at;
    report.OnEvent(step.event);
  }
  return report.Document();
}

// The lines of the cases and the suites' own output: the document without its frame.
Lines CaseLines(const std::string& document) {
  // Line starts of the frame. The indentation is part of each prefix, so only these elements at
  // their own depth are dropped, while four-space testcase lines and suite-level system-out lines
  // remain.
  static const char* const kFrame[] = {"<?xml",           "<testsuites",     "</testsuites",
                                       "  <testsuite",    "  </testsuite",   "    <properties",
                                       "      <property", "    </properties"};
  Lines lines;
  std::istringstream in(document);
  // getline drops each newline, and the document's final newline yields no extra empty line, while
  // empty lines inside a failure body are kept.
  for (std::string line; std::getline(in, line);) {
    bool frame = false;
    // rfind from position 0 can only match at the start, so this is a starts-with test; once frame
    // is true, the || skips the remaining prefixes.
    for (const char* start : kFrame) frame = frame || line.rfind(start, 0) == 0;
    if (!frame) lines.push_back(line);
  }
  return lines;
}

// Every table case begins with this file, so names, classnames and file attributes all start from
// a.kl.
const FileStarted kFile{"/work/a.kl", 0, 1};
// Three tests let a failure of Two leave One before it and Three after it unrun.
const TestProgramWritten kThreeTests{3, 1, {"One", "Two", "Three"}};
// The variant name appears in brackets in the suite name and every classname, as in a.kl [(no
// parameters)].
const VariantStarted kPlain{"(no parameters)", 0, 1};
// Only the test name varies; every other field is the same for each start.
TestStarted Start(const char* name) { return TestStarted{name, 1, 3, 0, 1}; }
TestFailed Failure(FailureKind kind, const char* text, const char* test) {
  return TestFailed{kind, text, "/work/a.kl", "7", "(no parameters)", "it <broke>", test};
}
// A failure of the procedure `name` of `kind`, run for the test `forTest`.
TestFailed FixtureFailure(const char* name, ProcedureKind kind, const char* forTest = "") {
  // Starts from a FAIL of the procedure, so its record ends with Fail() called!, then marks which
  // procedure it was and which test it ran for.
  TestFailed failure = Failure(FailureKind::Fail, "FAIL", name);
  failure.procedure = kind;
  // An empty forTest gives labels without a test, such as Check() (after procedure) instead of
  // Check() (after One()).
  failure.forTest = forTest;
  return failure;
}
// The record lines of a FAIL of `test` as the console shows them, without the first.
Lines FailLines(const char* test) {
  // The first record line, File:, sits on the failure or error element's own line, which is why it
  // is left out here. The test text is used verbatim, so callers add the parentheses.
  return {"     Line: 7",
          " Compiled: (no parameters)",
          std::string("     Test: ") + test,
          "  Message: it &lt;broke&gt;",
          "",
          "  Fail() called!"};
}
// Concatenates the parts in order, so a row can build its expected lines from fixed lines and
// FailLines blocks.
Lines Joined(std::vector<Lines> parts) {
  Lines all;
  for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}
// The skipped line each test still unrun gets when the program stops at a failure or cannot start;
// the same text is both the message and the content.
const char* const kNotRunAfterFailure =
    R"x(      <skipped message="Not run: the run stopped at an earlier failure." type="SKIPPED">Not run: the run stopped at an earlier failure.</skipped>)x";

// One full document, frame included. The case times run from each TestStarted to its outcome: 142
// − 100 gives 0.042 and 1175 − 150 gives 1.025. One's debug text lands in its system-out with <
// escaped.
TEST(JunitReport, WritesSuitesWithTheirCountsPropertiesAndCases) {
  const std::string document = Document({
      {kFile, 0},
      {TestProgramWritten{2, 1, {"One", "Two"}}, 5},
      {kPlain, 10},
      {Start("One"), 100},
      {DebugOutput{"x < y"}, 110},
      {TestPassed{}, 142},
      {Start("Two"), 150},
      {Failure(FailureKind::Fail, "FAIL", "Two"), 1175},
      {FileFinished{"/work/a.kl"}, 1210},
      {RunFinished{}, 1300},
  });
  // The passing test One gets an open and a closing tag because it has output, whereas the table
  // shows a passing test without output as one self-closing line.
  EXPECT_EQ(document,
            R"x(<?xml version="1.0" encoding="UTF-8"?>
<testsuites name="Vorantis" tests="2" failures="1" errors="0" skipped="0" time="1.200">
  <testsuite name="a.kl [(no parameters)]" tests="2" failures="1" errors="0" skipped="0" time="1.200" timestamp="1970-01-01T00:00:00" hostname="host" file="a.kl">
    <properties>
      <property name="variant" value="(no parameters)"/>
      <property name="seed" value="42"/>
      <property name="compiler" value="Compiler 1.0"/>
    </properties>
    <testcase name="One" classname="a.kl [(no parameters)]" time="0.042" file="a.kl">
      <system-out>x &lt; y
</system-out>
    </testcase>
    <testcase name="Two" classname="a.kl [(no parameters)]" time="1.025" file="a.kl" line="7">
      <failure message="it &lt;broke&gt;" type="FAIL">     File: a.kl
     Line: 7
 Compiled: (no parameters)
     Test: Two()
  Message: it &lt;broke&gt;

  Fail() called!
</failure>
    </testcase>
  </testsuite>
</testsuites>
)x");
}

// One row of the event table: a name for gtest to show, the steps to replay, and the lines
// CaseLines must return.
struct JunitCase {
  const char* name;
  std::vector<Step> steps;
  Lines cases;
};

// gtest calls this to print a failing parameter, so the row's name shows instead of its raw bytes.
void PrintTo(const JunitCase& c, std::ostream* out) { *out << c.name; }

class JunitReportTable : public testing::TestWithParam<JunitCase> {};

TEST_P(JunitReportTable, ListsEveryTestOnceWithItsOutcome) {
  // Only the case lines are compared, so rows need not spell out counts, properties or timestamps.
  EXPECT_EQ(CaseLines(Document(GetParam().steps)), GetParam().cases);
}

// In every row, the program's tests are listed in declared order before any error case of their
// suite, such as Outside a test, Compiler error or Test program. A failure at 30 of Two started at
// 10 gives time 0.020. A cancel with FileFinished at 350 of One started at 100 gives 0.250 and
// INTERRUPTED. The compiler message's CR LF becomes one &#10; in the attribute and splits the body
// into two lines.
INSTANTIATE_TEST_SUITE_P(
    Events, JunitReportTable,
    testing::Values(
        JunitCase{
            "a failure stops the rest of the program",
            {{kFile},
             {kThreeTests},
             {kPlain},
             {Start("Two"), 10},
             {Failure(FailureKind::AssertFail, "ASSERTFAIL:x = 1", "Two"), 30},
             {FileFinished{}}},
            {R"x(    <testcase name="One" classname="a.kl [(no parameters)]" time="0.000" file="a.kl">)x",
             kNotRunAfterFailure, "    </testcase>",
             R"x(    <testcase name="Two" classname="a.kl [(no parameters)]" time="0.020" file="a.kl" line="7">)x",
             R"x(      <failure message="it &lt;broke&gt;" type="ASSERTFAIL">     File: a.kl)x",
             "     Line: 7", " Compiled: (no parameters)", "     Test: Two()",
             "  Message: it &lt;broke&gt;", "", "  Assert(x = 1) failed!", "</failure>",
             "    </testcase>",
             R"x(    <testcase name="Three" classname="a.kl [(no parameters)]" time="0.000" file="a.kl">)x",
             kNotRunAfterFailure, "    </testcase>"}},
        JunitCase{
            "a relaunch runs the tests a failure left",
            {{kFile},
             {TestProgramWritten{2, 1, {"One", "Two"}}},
             {kPlain},
             {Start("One")},
             {Failure(FailureKind::OnError, "ONERROR", "One")},
             {ProgramRestarted{}},
             {Start("Two")},
             {TestPassed{}},
             {FileFinished{}}},
            {R"x(    <testcase name="One" classname="a.kl [(no parameters)]" time="0.000" file="a.kl" line="7">)x",
             R"x(      <failure message="it &lt;broke&gt;" type="ONERROR">     File: a.kl)x",
             "     Line: 7", " Compiled: (no parameters)", "     Test: One()",
             "  Message: it &lt;broke&gt;", "", "  Error caught by OnError library!", "</failure>",
             "    </testcase>",
             R"x(    <testcase name="Two" classname="a.kl [(no parameters)]" time="0.000" file="a.kl"/>)x"}},
        JunitCase{
            "a failure outside a test is an error case of its own",
            {{kFile},
             {TestProgramWritten{1, 1, {"One"}}},
             {kPlain},
             {DebugOutput{"starting"}},
             {Failure(FailureKind::Timeout, "TIMEOUT", "SetUp")},
             {FileFinished{}}},
            {R"x(    <testcase name="One" classname="a.kl [(no parameters)]" time="0.000" file="a.kl">)x",
             kNotRunAfterFailure, "    </testcase>",
             R"x(    <testcase name="Outside a test: SetUp()" classname="a.kl [(no parameters)]" time="0.000" file="a.kl">)x",
             R"x(      <error message="it &lt;broke&gt;" type="TIMEOUT">     File: a.kl)x",
             "     Line: 7", " Compiled: (no parameters)", "     Test: SetUp()",
             "  Message: it &lt;broke&gt;", "", "  Time limit exceeded!", "</error>",
             "    </testcase>", "    <system-out>starting", "</system-out>"}},
        JunitCase{
            "a variant that does not compile skips its tests",
            {{kFile},
             {TestProgramWritten{1, 2, {"One"}}},
             {VariantStarted{"/UNICODE", 1, 2}},
             {CompilerFailed{"/UNICODE", "Line 3:\r\nbad", "/work/a.kl"}},
             {FileFinished{}}},
            {R"x(    <testcase name="One" classname="a.kl [/UNICODE]" time="0.000" file="a.kl">)x",
             R"x(      <skipped message="Not run: this variant did not compile." type="SKIPPED">Not run: this variant did not compile.</skipped>)x",
             "    </testcase>",
             R"x(    <testcase name="Compiler error" classname="a.kl [/UNICODE]" time="0.000" file="a.kl">)x",
             R"x(      <error message="Line 3:&#10;bad" type="COMPILER">    File : a.kl)x",
             " Compiled: /UNICODE", "    Error: Compiler Error", "  Line 3:", "  bad", "</error>",
             "    </testcase>"}},
        JunitCase{
            "a program that cannot start",
            {{kFile},
             {TestProgramWritten{1, 1, {"One"}}},
             {kPlain},
             {LaunchFailed{LaunchProblem::CannotStart, "(no parameters)", "/work/a.kl"}},
             {FileFinished{}}},
            {R"x(    <testcase name="One" classname="a.kl [(no parameters)]" time="0.000" file="a.kl">)x",
             kNotRunAfterFailure, "    </testcase>",
             R"x(    <testcase name="Test program: Cannot execute program." classname="a.kl [(no parameters)]" time="0.000" file="a.kl">)x",
             R"x(      <error message="Cannot execute program." type="LAUNCH">    File : a.kl)x",
             " Compiled: (no parameters)", "    Error: Cannot execute program.", "</error>",
             "    </testcase>"}},
        JunitCase{
            "a cancel stops the running test and the rest",
            {{kFile},
             {TestProgramWritten{2, 1, {"One", "Two"}}},
             {kPlain},
             {Start("One"), 100},
             {FileFinished{}, 350},
             {Cancelled{}}},
            {R"x(    <testcase name="One" classname="a.kl [(no parameters)]" time="0.250" file="a.kl">)x",
             R"x(      <error message="Interrupted: the run was cancelled while this test ran." type="INTERRUPTED">Interrupted: the run was cancelled while this test ran.)x",
             "</error>", "    </testcase>",
             R"x(    <testcase name="Two" classname="a.kl [(no parameters)]" time="0.000" file="a.kl">)x",
             R"x(      <skipped message="Not run: the run was cancelled." type="SKIPPED">Not run: the run was cancelled.</skipped>)x",
             "    </testcase>"}},
        JunitCase{
            "a cancel lists the variants of its file that never started",
            {{kFile},
             {TestProgramWritten{1, 2, {"One"}, {"(no parameters)", "/UNICODE"}}},
             {kPlain},
             {Start("One")},
             {TestPassed{}},
             {FileFinished{}},
             {Cancelled{}}},
            {R"x(    <testcase name="One" classname="a.kl [(no parameters)]" time="0.000" file="a.kl"/>)x",
             R"x(    <testcase name="One" classname="a.kl [/UNICODE]" time="0.000" file="a.kl">)x",
             R"x(      <skipped message="Not run: the run was cancelled." type="SKIPPED">Not run: the run was cancelled.</skipped>)x",
             "    </testcase>"}},
        JunitCase{
            "a cancel lists the files never taken up",
            {{kFile},
             {FileFinished{}},
             {Cancelled{}},
             {FileNotTakenUp{"/work/b.kl", {"Two"}, {"/UNICODE"}}}},
            {R"x(    <testcase name="Two" classname="b.kl [/UNICODE]" time="0.000" file="b.kl">)x",
             R"x(      <skipped message="Not run: the run was cancelled." type="SKIPPED">Not run: the run was cancelled.</skipped>)x",
             "    </testcase>"}},
        JunitCase{
            "an after procedure's failure is an error of the test it followed",
            {{kFile},
             {TestProgramWritten{1, 1, {"One"}}},
             {kPlain},
             {Start("One")},
             {TestPassed{}},
             {FixtureFailure("Check", ProcedureKind::After, "One")},
             {FileFinished{}}},
            Joined(
                {{R"x(    <testcase name="One" classname="a.kl [(no parameters)]" time="0.000" file="a.kl" line="7">)x",
                  R"x(      <error message="it &lt;broke&gt;" type="FAIL">     File: a.kl)x"},
                 FailLines("Check() (after One())"),
                 {"</error>", "    </testcase>"}})},
        JunitCase{
            "after procedures failing after a failed test add to its failure",
            {{kFile},
             {TestProgramWritten{1, 1, {"One"}}},
             {kPlain},
             {Start("One")},
             {Failure(FailureKind::Fail, "FAIL", "One")},
             {FixtureFailure("Check", ProcedureKind::After, "One")},
             {FileFinished{}}},
            Joined(
                {{R"x(    <testcase name="One" classname="a.kl [(no parameters)]" time="0.000" file="a.kl" line="7">)x",
                  R"x(      <failure message="it &lt;broke&gt;" type="FAIL">     File: a.kl)x"},
                 FailLines("One()"),
                 {"", "     File: a.kl"},
                 FailLines("Check() (after One())"),
                 {"</failure>", "    </testcase>"}})},
        JunitCase{
            "a failed start-up skips the tests and says why",
            {{kFile},
             {TestProgramWritten{1, 1, {"One"}}},
             {kPlain},
             {FixtureFailure("Boot", ProcedureKind::Startup)},
             {FixtureFailure("Check", ProcedureKind::After)},
             {FixtureFailure("Down", ProcedureKind::Shutdown)},
             {FileFinished{}}},
            Joined(
                {{R"x(    <testcase name="One" classname="a.kl [(no parameters)]" time="0.000" file="a.kl">)x",
                  R"x(      <skipped message="Not run: the start-up procedure Boot() failed." type="SKIPPED">Not run: the start-up procedure Boot() failed.</skipped>)x",
                  "    </testcase>",
                  R"x(    <testcase name="Outside a test: Boot() (start-up)" classname="a.kl [(no parameters)]" time="0.000" file="a.kl">)x",
                  R"x(      <error message="it &lt;broke&gt;" type="FAIL">     File: a.kl)x"},
                 FailLines("Boot() (start-up)"),
                 {"</error>", "    </testcase>",
                  R"x(    <testcase name="Outside a test: Check() (after procedure)" classname="a.kl [(no parameters)]" time="0.000" file="a.kl">)x",
                  R"x(      <error message="it &lt;broke&gt;" type="FAIL">     File: a.kl)x"},
                 FailLines("Check() (after procedure)"),
                 {"</error>", "    </testcase>",
                  R"x(    <testcase name="Outside a test: Down() (shut-down)" classname="a.kl [(no parameters)]" time="0.000" file="a.kl">)x",
                  R"x(      <error message="it &lt;broke&gt;" type="FAIL">     File: a.kl)x"},
                 FailLines("Down() (shut-down)"),
                 {"</error>", "    </testcase>"}})},
        JunitCase{
            "a failed before procedure is a case of its own, and its test may still run",
            {{kFile},
             {TestProgramWritten{2, 1, {"One", "Two"}}},
             {kPlain},
             {Start("Two")},
             {TestPassed{}},
             {FixtureFailure("SetUp", ProcedureKind::Before, "One")},
             {FileFinished{}}},
            Joined(
                {{R"x(    <testcase name="One" classname="a.kl [(no parameters)]" time="0.000" file="a.kl">)x",
                  R"x(      <skipped message="Not run: the before procedure SetUp() failed." type="SKIPPED">Not run: the before procedure SetUp() failed.</skipped>)x",
                  "    </testcase>",
                  R"x(    <testcase name="Two" classname="a.kl [(no parameters)]" time="0.000" file="a.kl"/>)x",
                  R"x(    <testcase name="Outside a test: SetUp() (before One())" classname="a.kl [(no parameters)]" time="0.000" file="a.kl">)x",
                  R"x(      <error message="it &lt;broke&gt;" type="FAIL">     File: a.kl)x"},
                 FailLines("SetUp() (before One())"),
                 {"</error>", "    </testcase>"}})},
        JunitCase{
            "a test the program never ran although nothing failed",
            {{kFile}, {TestProgramWritten{1, 1, {"One"}}}, {kPlain}, {FileFinished{}}},
            {R"x(    <testcase name="One" classname="a.kl [(no parameters)]" time="0.000" file="a.kl">)x",
             R"x(      <skipped message="Not run: the test program did not run this test." type="SKIPPED">Not run: the test program did not run this test.</skipped>)x",
             "    </testcase>"}},
        JunitCase{
            "a parser error",
            {{kFile},
             {ParserProblem{false, "Cannot read", "/work/a.kl", "/work/inc.kli", 4}},
             {FileFinished{}}},
            {R"x(    <testcase name="Parser error" classname="a.kl" time="0.000" file="a.kl">)x",
             R"x(      <error message="Cannot read" type="PARSER">         File : a.kl)x",
             "  Parser Error: Cannot read", " IncludeFile: /work/inc.kli", "        Line: 4",
             "</error>", "    </testcase>"}},
        JunitCase{
            "a file without tests and a warning",
            {{kFile},
             {ParserProblem{true, "odd", "/work/a.kl", "/work/a.kl", 2}},
             {FileSkipped{"/work/a.kl"}},
             {FileFinished{}}},
            {R"x(    <testcase name="(no tests)" classname="a.kl" time="0.000" file="a.kl">)x",
             R"x(      <skipped message="No valid ProcedureUnit Keywords found. Skipping this file." type="SKIPPED">No valid ProcedureUnit Keywords found. Skipping this file.</skipped>)x",
             "    </testcase>"}}));

// Write returns true only for the writable path; a missing directory and /dev/full, where every
// write fails for lack of space, both give false.
TEST(JunitReport, AFileThatCannotBeWrittenWhollyIsNotWritten) {
  RunSettings settings;
  // The real clock is enough here, since the written content is not checked.
  SystemJunitClock clock;
  JunitReport report(settings, clock, "host");
  vorantis::test_support::TempDir dir;
  // No events were given, so this only shows that an empty report can be written.
  EXPECT_TRUE(report.Write(dir.Path() + "junit.xml"));
  EXPECT_FALSE(report.Write(dir.Path() + "missing/junit.xml"));
  EXPECT_FALSE(report.Write("/dev/full"));
}

// One escaping row: the input, the expected XmlText element content and the expected XmlAttribute
// value.
struct XmlCase {
  const char* name;
  std::string text;
  std::string content;
  std::string attribute;
};

// A test that writes without end keeps 1 MiB of it, then a note of what was cut; the next test
// and the suite's own output have bounds of their own.
TEST(JunitReport, KeepsABoundedAmountOfDebugOutputOfEachTest) {
  // most and the first two bytes of the next write fill the bound, so the expected text keeps bc
  // of bcd, and the note counts the 2 bytes d and e that follow.
  const std::string most(kDebugKeptPerTest - 2, 'a');
  const std::string document = Document({{kFile},
                                         {kThreeTests},
                                         {kPlain},
                                         {DebugOutput{most}},
                                         {DebugOutput{"wxyz"}},
                                         {Start("One")},
                                         {DebugOutput{most}},
                                         {DebugOutput{"bcd"}},
                                         {DebugOutput{"e"}},
                                         {TestPassed{}},
                                         {Start("Two")},
                                         {DebugOutput{"f"}},
                                         {TestPassed{}},
                                         {FileFinished{"/work/a.kl"}}});
  // The note starts on a line of its own after the kept text and ends with a newline before the
  // closing tag.
  const std::string cut = "\n[2 bytes of debug output cut; 1 MiB is kept per test]\n";
  EXPECT_NE(document.find("<system-out>" + most + "\nbc" + cut + "</system-out>"),
            std::string::npos);
  // Two has its own bound, so its single byte is kept whole even though One was cut.
  EXPECT_NE(document.find("<system-out>f\n</system-out>"), std::string::npos);
  // Output written before any test belongs to the suite and is cut the same way: wx is kept, and
  // yz are the 2 cut bytes.
  EXPECT_NE(document.find("<system-out>" + most + "\nwx" + cut + "</system-out>"),
            std::string::npos);
}

// Prints the row's name for a failing parameter.
void PrintTo(const XmlCase& c, std::ostream* out) { *out << c.name; }

class XmlTextTest : public testing::TestWithParam<XmlCase> {};

// Content and attribute differ only in whitespace: content keeps tab and line feed, an attribute
// writes them as &#9; and &#10;, and carriage return is &#13; in both.
TEST_P(XmlTextTest, EscapesAndReplaces) {
  EXPECT_EQ(XmlText(GetParam().text), GetParam().content);
  EXPECT_EQ(XmlAttribute(GetParam().text), GetParam().attribute);
}

// Control bytes XML cannot hold are spelled out as backslash-x hex text, and each of the three bad
// pieces in the non-character row becomes one U+FFFD, while the last row must come back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Texts, XmlTextTest,
    testing::Values(
        XmlCase{"markup", "<a href=\"x\">&'", "&lt;a href=&quot;x&quot;&gt;&amp;&apos;",
                "&lt;a href=&quot;x&quot;&gt;&amp;&apos;"},
        XmlCase{"line ends and tabs", "a\tb\r\nc", "a\tb&#13;\nc", "a&#9;b&#13;&#10;c"},
        XmlCase{"controls XML forbids", std::string("a\x1B\x01") + '\0' + "b", "a\\x1B\\x01\\x00b",
                "a\\x1B\\x01\\x00b"},
        XmlCase{"non-characters and broken UTF-8", "\xEF\xBF\xBE|\xFF|\xC3",
                "\xEF\xBF\xBD|\xEF\xBF\xBD|\xEF\xBF\xBD", "\xEF\xBF\xBD|\xEF\xBF\xBD|\xEF\xBF\xBD"},
        XmlCase{"other text stays", "Grüße \xC2\x85 €", "Grüße \xC2\x85 €", "Grüße \xC2\x85 €"}));

}  // namespace

}  // namespace vorantis
