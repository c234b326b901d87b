// The console's lines for each event of a run, without and with Verbose, without and with
// colour.

#include "report/console_listener.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "recording_surface.h"
#include "run/version_banner.h"

namespace vorantis {

namespace {

using Lines = std::vector<std::string>;

// One row of the table: events fed in order to one fresh listener, and the lines expected from
// them. Each row is printed four times, with Verbose off and on, each without and with colour, and
// both colour runs must give the plain lines again once their SGR codes are removed.
struct ConsoleCase {
  // Printed by PrintTo in place of the whole row, so this is what labels a failing row in gtest's
  // messages.
  const char* name;
  // Fed one by one to a single listener, whose lines depend on what came before. For example, an
  // abort names the test started last ("Hangs", not the passed "Done"), and after a new file and
  // variant with no TestStarted a second abort names none. "Not tested" counts come the same way:
  // 3 files announced and 1 started leave 2, and 4 tests written and 1 started leave 3.
  std::vector<RunEvent> events;
  // Each entry is one line as std::getline splits the output, so a trailing "" means the output
  // ended with an empty line, and an empty list means nothing at all was written.
  Lines console;  // Verbose off
  // With Verbose, progress lines appear and a failure's block opens with an empty line that the
  // plain console leaves out. A parser warning or skip drops its "File" line here, as the warning
  // and skip rows show.
  Lines verbose;  // Verbose on
  // Set by a fifth value in a row. The rows marked true show what it hides: parser warnings,
  // skips, and the statistics of a run without failures (Verbose still prints the empty line
  // before them). It does not hide failures, slow tests, aborts, "no test procedures", files that
  // could not be written, or coverage figures.
  bool hideWarnings = false;
  // Set only by a sixth value, which means hideWarnings must be written out before it. With it,
  // statistics count the failures ("3 failures, 7 successful tests") where a run without it says
  // "Failure after 0 successful tests" even when it completed.
  bool ignoreErrors = false;
};

// gtest finds this overload by argument-dependent lookup and prints only the row's name for a
// failing parameter, instead of the raw bytes it shows for a type it cannot print.
void PrintTo(const ConsoleCase& c, std::ostream* out) { *out << c.name; }

// Runs a fresh listener over the events and returns what it wrote, split into lines. The settings
// keep their defaults apart from the four set here, so each row depends only on the choices it
// names.
Lines Printed(const std::vector<RunEvent>& events, bool verbose, bool colour,
              bool hideWarnings = false, bool ignoreErrors = false) {
  RunSettings settings;
  // Paths under this directory are printed relative to it. "/work/a.kl" becomes "a.kl",
  // "/other/b.kl" becomes "../other/b.kl", and "/work/lib/../lib/s.kli" becomes "lib/s.kli". A
  // parser problem's IncludeFile line still shows "/work/inc.kl" whole.
  settings.BaseDirectory = "/work/";
  settings.Verbose = verbose;
  settings.HideWarnings = hideWarnings;
  settings.IgnoreErrors = ignoreErrors;
  // The listener writes into memory instead of a terminal. Colour is its own constructor argument,
  // so coloured output is produced and checked without any terminal present.
  std::ostringstream out;
  ConsoleListener listener(settings, out, colour);
  // Events go in the order given, since the lines for one event depend on those before it, such as
  // the empty line that separates blocks.
  for (const RunEvent& event : events) listener.OnEvent(event);
  Lines lines;
  // getline splits only at '\n' and drops it. A '\r' written by the listener would therefore stay
  // inside a line. The rows expect none, and expect a test program's CR LF to come out as the text
  // \x0D\x0A. An output whose last line lacks its newline splits the same as one that has it.
  std::istringstream in(out.str());
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Takes hideWarnings and ignoreErrors from the row itself, so the four runs of a row differ only
// in Verbose and colour.
Lines Printed(const ConsoleCase& c, bool verbose, bool colour) {
  return Printed(c.events, verbose, colour, c.hideWarnings, c.ignoreErrors);
}

// The lines without their SGR codes: what is left must be the plain console's text.
Lines WithoutColours(Lines lines) {
  // Matches ESC, '[', any digits and semicolons, then 'm', so \x1B[31m, \x1B[2m, \x1B[34m and
  // \x1B[0m all go. Text from a test program is printed as the four characters backslash, x, 1, B
  // rather than the ESC byte. Such text is kept and still compared, for example "\x1B[2J" in a
  // failure's output.
  for (std::string& line : lines)
    line = std::regex_replace(line, std::regex("\x1B\\[[0-9;]*m"), "");
  return lines;
}

// Each ConsoleCase row becomes one instance of the test below, named after its position.
class ConsoleListenerTest : public testing::TestWithParam<ConsoleCase> {};

// Four runs of one row. Plain output must equal the expected lines exactly, and coloured output
// must equal them once stripped. Colour may therefore only wrap lines in codes, never add, drop or
// change a line's text.
TEST_P(ConsoleListenerTest, PrintsTheLinesOfEachEvent) {
  // The text streamed after each check tells which of the four runs failed, since all four share
  // the row's name.
  EXPECT_EQ(Printed(GetParam(), false, false), GetParam().console) << "Verbose off";
  EXPECT_EQ(Printed(GetParam(), true, false), GetParam().verbose) << "Verbose on";
  EXPECT_EQ(WithoutColours(Printed(GetParam(), false, true)), GetParam().console)
      << "Verbose off, colour";
  EXPECT_EQ(WithoutColours(Printed(GetParam(), true, true)), GetParam().verbose)
      << "Verbose on, colour";
}

// The rule is four characters longer than the banner, and the banner line adds two spaces in
// front, so the rule runs two past it. A 20-character banner gives 24 dashes and a 22-character
// banner line.
const std::string kRule(VersionBanner().size() + 4, '-');
const std::string kBanner = "  " + std::string(VersionBanner());
// With Verbose off, a skipped file's warning comes after a "  File : a.kl" line. With Verbose on
// this line stands alone, followed by one empty line.
const char* const kSkip = "  Warning: No valid ProcedureUnit Keywords found. Skipping this file.";
// Given to the RunEnded event in the last row, which must print nothing with either setting.
NoReport kNoReport;

// Durations split into minutes and seconds: 125 gives "2 min, 5 sec" and 61 gives "1 min, 1 sec".
// The seed line follows the statistics only when there were failures, so seed 5 of a passing run
// is not shown. A failure's closing line comes from its kind. "ASSERTFAIL: a = b" keeps the space
// after the colon in "Assert( a = b)", and a bare "ASSERTFAIL" gives "Assert()". "/work/./t.kl"
// counts as the same file, so no "tested by" appears. Coverage entries of 3 and 2 lines, with 2
// and 2 covered, give "4 of 5 lines (80.0 %)".
INSTANTIATE_TEST_SUITE_P(
    Events, ConsoleListenerTest,
    testing::Values(
        ConsoleCase{"no input files",
                    {NoInputFiles{}},
                    {"Vorantis: No input files given", "Try 'Vorantis /?' for more information"},
                    {"Vorantis: No input files given", "Try 'Vorantis /?' for more information"}},
        ConsoleCase{"compiler missing without a response",
                    {CompilerMissing{""}},
                    {"Vorantis: Cannot locate/start the Korvalang compiler",
                     "Use '/COMPILER' to specify the executable"},
                    {"Vorantis: Cannot locate/start the Korvalang compiler",
                     "Use '/COMPILER' to specify the executable"}},
        ConsoleCase{
            "compiler missing with its response",
            {CompilerMissing{"bad option"}},
            {"Vorantis: Cannot locate/start the Korvalang compiler",
             "Use '/COMPILER' to specify the executable", "", "Compiler response: bad option"},
            {"Vorantis: Cannot locate/start the Korvalang compiler",
             "Use '/COMPILER' to specify the executable", "", "Compiler response: bad option"}},
        ConsoleCase{"an output that must not be written",
                    {OutputRefused{"/REPORT would overwrite an input file:", "/work/a.kl"}},
                    {"Vorantis: /REPORT would overwrite an input file: /work/a.kl"},
                    {"Vorantis: /REPORT would overwrite an input file: /work/a.kl"}},
        ConsoleCase{"run header",
                    {RunStarted{"Korvalang 6.1", 1, 9223372036854775807u}},
                    {},
                    {kRule, kBanner, kRule, "  Using compiler: Korvalang 6.1", "",
                     "Random seed: 9223372036854775807"}},
        ConsoleCase{"run header without compiler version",
                    {RunStarted{"", 2}},
                    {},
                    {kRule, kBanner, kRule, "  Using compiler: ", "", "Random seed: 0"}},
        ConsoleCase{"file start",
                    {FileStarted{"/work/a.kl", 0, 2}, FileStarted{"/other/b.kl", 1, 2}},
                    {},
                    {"Preparing file 1 of 2: a.kl", "Preparing file 2 of 2: ../other/b.kl"}},
        ConsoleCase{
            "variant start", {VariantStarted{"/UNICODE", 1, 2}}, {}, {"Compiling with: /UNICODE"}},
        ConsoleCase{
            "test start", {TestStarted{"Addition", 3, 5, 0, 2}}, {}, {"  Test 3 of 5: Addition()"}},
        ConsoleCase{
            "restart", {ProgramRestarted{}}, {}, {"", "Restarting Program for remaining tests."}},
        ConsoleCase{
            "fail",
            {TestFailed{FailureKind::Fail, "FAIL", "/work/t.kl", "3", "/UNICODE", "m", "F"}},
            {"     File: t.kl", "     Line: 3", " Compiled: /UNICODE", "     Test: F()",
             "  Message: m", "", "  Fail() called!", ""},
            {"", "     File: t.kl", "     Line: 3", " Compiled: /UNICODE", "     Test: F()",
             "  Message: m", "", "  Fail() called!", ""}},
        ConsoleCase{"assert failure",
                    {TestFailed{FailureKind::AssertFail, "ASSERTFAIL: a = b", "/work/t/x.kl", "7",
                                "/UNICODE", "sum", "Add"}},
                    {"     File: t/x.kl", "     Line: 7", " Compiled: /UNICODE", "     Test: Add()",
                     "  Message: sum", "", "  Assert( a = b) failed!", ""},
                    {"", "     File: t/x.kl", "     Line: 7", " Compiled: /UNICODE",
                     "     Test: Add()", "  Message: sum", "", "  Assert( a = b) failed!", ""}},
        ConsoleCase{
            "short assert message gives an empty expression",
            {TestFailed{FailureKind::AssertFail, "ASSERTFAIL", "", "", "/UNICODE", "", "A"}},
            {"     File: ", "     Line: ", " Compiled: /UNICODE", "     Test: A()",
             "  Message: ", "", "  Assert() failed!", ""},
            {"", "     File: ", "     Line: ", " Compiled: /UNICODE", "     Test: A()",
             "  Message: ", "", "  Assert() failed!", ""}},
        ConsoleCase{
            "signal",
            {TestFailed{FailureKind::Signal, "SIGNAL", "/work/t.kl", "1", "/UNICODE", "", "S"}},
            {"     File: t.kl", "     Line: 1", " Compiled: /UNICODE", "     Test: S()",
             "  Message: ", "", "  Fatal error signal received!", ""},
            {"", "     File: t.kl", "     Line: 1", " Compiled: /UNICODE", "     Test: S()",
             "  Message: ", "", "  Fatal error signal received!", ""}},
        ConsoleCase{
            "time limit",
            {TestFailed{FailureKind::Timeout, "TIMEOUT", "/work/t.kl", "", "/UNICODE",
                        "The test ran longer than 5 seconds.", "Loops"}},
            {"     File: t.kl", "     Line: ", " Compiled: /UNICODE", "     Test: Loops()",
             "  Message: The test ran longer than 5 seconds.", "", "  Time limit exceeded!", ""},
            {"", "     File: t.kl", "     Line: ", " Compiled: /UNICODE", "     Test: Loops()",
             "  Message: The test ran longer than 5 seconds.", "", "  Time limit exceeded!", ""}},
        ConsoleCase{"on error, in the input file written another way",
                    {TestFailed{FailureKind::OnError, "ONERROR", "/work/t.kl", "2", "/UNICODE", "m",
                                "O", "/work/./t.kl"}},
                    {"     File: t.kl", "     Line: 2", " Compiled: /UNICODE", "     Test: O()",
                     "  Message: m", "", "  Error caught by OnError library!", ""},
                    {"", "     File: t.kl", "     Line: 2", " Compiled: /UNICODE", "     Test: O()",
                     "  Message: m", "", "  Error caught by OnError library!", ""}},
        ConsoleCase{
            "assert failure in an include names the test file too",
            {TestFailed{FailureKind::AssertFail, "ASSERTFAIL:n = 2", "/work/lib/../lib/s.kli", "7",
                        "", "depth", "Add", "/work/tests/s.kl"}},
            {"     File: lib/s.kli (tested by tests/s.kl)", "     Line: 7", " Compiled: ",
             "     Test: Add()", "  Message: depth", "", "  Assert(n = 2) failed!", ""},
            {"", "     File: lib/s.kli (tested by tests/s.kl)", "     Line: 7", " Compiled: ",
             "     Test: Add()", "  Message: depth", "", "  Assert(n = 2) failed!", ""}},
        ConsoleCase{
            "compiler error in an include names it relative to the base directory",
            {CompilerFailed{
                "", "On line: 9\r\nIn included file: /work/lib/(a).kli(Line: 3)\r\nError: x",
                "/work/t.kl"}},
            {"    File : t.kl", " Compiled: ", "    Error: Compiler Error", "  On line: 9",
             "  In included file: lib/(a).kli(Line: 3)", "  Error: x", ""},
            {"", "    File : t.kl", " Compiled: ", "    Error: Compiler Error", "  On line: 9",
             "  In included file: lib/(a).kli(Line: 3)", "  Error: x", ""}},
        // One empty line between blocks and before what follows them, never two.
        ConsoleCase{
            "blocks in a row",
            {FileSkipped{"/work/a.kl"}, CompilerFailed{"", "e", "/work/b.kl"},
             TestFailed{FailureKind::Fail, "FAIL", "/work/c.kl", "1", "", "m", "F", "/work/c.kl"},
             ProgramRestarted{}, RunFinished{2, 0, 2, 0, RunStatus::RunCompleted, 5}},
            {"  File : a.kl", kSkip, "", "    File : b.kl", " Compiled: ",
             "    Error: Compiler Error", "  e", "", "     File: c.kl", "     Line: 1",
             " Compiled: ", "     Test: F()", "  Message: m", "", "  Fail() called!", "",
             "Stats: Failure after 0 successful tests in 2 files. (0 min, 0 sec)",
             "None of the 2 failures is a test failure: 1 compile error and 1 outside the tests.",
             "Random seed: 5 (repeat this order with /SEED 5)"},
            {kSkip,
             "",
             "    File : b.kl",
             " Compiled: ",
             "    Error: Compiler Error",
             "  e",
             "",
             "     File: c.kl",
             "     Line: 1",
             " Compiled: ",
             "     Test: F()",
             "  Message: m",
             "",
             "  Fail() called!",
             "",
             "Restarting Program for remaining tests.",
             "",
             "Stats: Failure after 0 successful tests in 2 files. (0 min, 0 sec)",
             "None of the 2 failures is a test failure: 1 compile error and 1 outside the tests.",
             "Random seed: 5 (repeat this order with /SEED 5)"}},
        ConsoleCase{
            "start failure",
            {LaunchFailed{LaunchProblem::CannotStart, "/UNICODE", "/work/t.kl"}},
            {"    File : t.kl", " Compiled: /UNICODE", "    Error: Cannot execute program.", ""},
            {"", "    File : t.kl", " Compiled: /UNICODE", "    Error: Cannot execute program.",
             ""}},
        ConsoleCase{"pipe failure",
                    {LaunchFailed{LaunchProblem::NoPipe, "/UNICODE", "/work/t.kl"}},
                    {"    File : t.kl", " Compiled: /UNICODE",
                     "    Error: Cannot create pipes for communication.", ""},
                    {"", "    File : t.kl", " Compiled: /UNICODE",
                     "    Error: Cannot create pipes for communication.", ""}},
        ConsoleCase{"compiler error of three lines",
                    {CompilerFailed{"/UNICODE", "one\r\ntwo <b>\r\nthree", "/work/t.kl"}},
                    {"    File : t.kl", " Compiled: /UNICODE", "    Error: Compiler Error", "  one",
                     "  two <b>", "  three", ""},
                    {"", "    File : t.kl", " Compiled: /UNICODE", "    Error: Compiler Error",
                     "  one", "  two <b>", "  three", ""}},
        ConsoleCase{
            "parser error in the main file without a line",
            {ParserProblem{false, "Cannot read sourcefile.", "/work/t.kl", "/work/t.kl", -1}},
            {"         File : t.kl", "  Parser Error: Cannot read sourcefile.", ""},
            {"", "         File : t.kl", "  Parser Error: Cannot read sourcefile.", ""}},
        ConsoleCase{"parser error in an include",
                    {ParserProblem{false, "bad", "/work/t.kl", "/work/inc.kl", 4}},
                    {"         File : t.kl", "  Parser Error: bad", " IncludeFile: /work/inc.kl",
                     "        Line: 4", ""},
                    {"", "         File : t.kl", "  Parser Error: bad",
                     " IncludeFile: /work/inc.kl", "        Line: 4", ""}},
        ConsoleCase{"parser warning in an include",
                    {ParserProblem{true, "odd", "/work/t.kl", "/work/inc.kl", 9}},
                    {"         File : t.kl", "Parser Warning: odd", " IncludeFile: /work/inc.kl",
                     "        Line: 9", ""},
                    {"Parser Warning: odd", " IncludeFile: /work/inc.kl", "        Line: 9", ""}},
        ConsoleCase{
            "skipped file", {FileSkipped{"/work/t.kl"}}, {"  File : t.kl", kSkip, ""}, {kSkip, ""}},
        ConsoleCase{
            "hidden warnings and skips show nothing",
            {ParserProblem{true, "w", "/work/a.kl", "/work/a.kl", 2}, FileSkipped{"/work/a.kl"}},
            {},
            {},
            true},
        ConsoleCase{"debug output", {DebugOutput{"value 3"}}, {}, {"  Debug: value 3"}},
        // A passing test's output only with Verbose; output that led to a failure under its
        // record, after the closing line, either way.
        ConsoleCase{"output of a passing test",
                    {ProgramOutput{"one\r\ntwo\n", "[cut]", false}},
                    {},
                    {"  Output:", "    [cut]", "    one", "    two"}},
        ConsoleCase{
            "output that led to a failure",
            {ProgramOutput{"tried\n\x1B[2J", "", true},
             TestFailed{FailureKind::Fail, "FAIL", "/work/t.kl", "3", "", "m", "F"}},
            {"     File: t.kl", "     Line: 3", " Compiled: ", "     Test: F()", "  Message: m", "",
             "  Fail() called!", "  Output:", "    tried", "    \\x1B[2J", ""},
            {"", "     File: t.kl", "     Line: 3", " Compiled: ", "     Test: F()", "  Message: m",
             "", "  Fail() called!", "  Output:", "    tried", "    \\x1B[2J", ""}},
        // Text from a test program cannot move the console's cursor or change its terminal.
        ConsoleCase{
            "control characters from a test program",
            {TestFailed{FailureKind::Fail, "FAIL", "/work/t.kl", "1", "/UNICODE",
                        "\x1B[2Jgone\r\n\tx\xC2\x9B\x7F\xC3\xA9", "T\a"}},
            {"     File: t.kl", "     Line: 1", " Compiled: /UNICODE", "     Test: T\\x07()",
             "  Message: \\x1B[2Jgone\\x0D\\x0A\tx\\u009B\\x7F\xC3\xA9", "", "  Fail() called!",
             ""},
            {"", "     File: t.kl", "     Line: 1", " Compiled: /UNICODE", "     Test: T\\x07()",
             "  Message: \\x1B[2Jgone\\x0D\\x0A\tx\\u009B\\x7F\xC3\xA9", "", "  Fail() called!",
             ""}},
        ConsoleCase{"debug output with control characters",
                    {DebugOutput{"\x1B]0;title\x07"}},
                    {},
                    {"  Debug: \\x1B]0;title\\x07"}},
        ConsoleCase{"statistics",
                    {RunFinished{0, 7, 2, 125, RunStatus::RunCompleted, 5}},
                    {"Stats: 7 successful tests in 2 files. (2 min, 5 sec)"},
                    {"", "Stats: 7 successful tests in 2 files. (2 min, 5 sec)"}},
        ConsoleCase{"no statistics without failures when warnings are hidden",
                    {RunFinished{0, 7, 2, 59, RunStatus::RunCompleted}},
                    {},
                    {""},
                    true},
        ConsoleCase{"statistics of failures with IgnoreErrors, also when warnings are hidden",
                    {RunFinished{3, 7, 2, 0, RunStatus::RunCompleted, 5}},
                    {"Stats: 3 failures, 7 successful tests in 2 files. (0 min, 0 sec)",
                     "Random seed: 5 (repeat this order with /SEED 5)"},
                    {"", "Stats: 3 failures, 7 successful tests in 2 files. (0 min, 0 sec)",
                     "Random seed: 5 (repeat this order with /SEED 5)"},
                    true,
                    true},
        ConsoleCase{"statistics of a run stopped by a failure",
                    {RunFinished{1, 4, 1, 61, RunStatus::RunAbortedOnFailure, 123}},
                    {"Stats: Failure after 4 successful tests in 1 files. (1 min, 1 sec)",
                     "Random seed: 123 (repeat this order with /SEED 123)"},
                    {"", "Stats: Failure after 4 successful tests in 1 files. (1 min, 1 sec)",
                     "Random seed: 123 (repeat this order with /SEED 123)"},
                    true},
        // The exit code 1 of a run without failures is said, also when warnings are hidden.
        ConsoleCase{
            "nothing tested, warnings hidden",
            {RunStarted{"", 1}, FileStarted{"/work/a.kl", 0, 1}, FileSkipped{"/work/a.kl"},
             FileFinished{"/work/a.kl"}, RunFinished{0, 0, 0, 0, RunStatus::RunCompleted}},
            {"Vorantis: No test procedures in the input files."},
            {kRule, kBanner, kRule, "  Using compiler: ", "", "Random seed: 0",
             "Preparing file 1 of 1: a.kl", "", "Vorantis: No test procedures in the input files."},
            true},
        ConsoleCase{
            "what did not run, after the statistics and before the seed",
            {RunStarted{"", 3}, FileStarted{"/work/a.kl", 0, 3}, TestProgramWritten{4, 1},
             VariantStarted{"(no parameters)", 0, 1}, TestStarted{"T", 1, 4, 0, 1},
             TestFailed{FailureKind::Fail, "FAIL", "/work/a.kl", "1", "(no parameters)", "m", "T"},
             FileFinished{"/work/a.kl"},
             RunFinished{1, 0, 1, 0, RunStatus::RunAbortedOnFailure, 5}},
            {"     File: a.kl", "     Line: 1", " Compiled: (no parameters)", "     Test: T()",
             "  Message: m", "", "  Fail() called!", "",
             "Stats: Failure after 0 successful tests in 1 files. (0 min, 0 sec)",
             "Not tested: 2 files and 3 tests (the run stopped at the first failure; "
             "/IGNORE runs past failures).",
             "Random seed: 5 (repeat this order with /SEED 5)"},
            {kRule,
             kBanner,
             kRule,
             "  Using compiler: ",
             "",
             "Random seed: 0",
             "Preparing file 1 of 3: a.kl",
             "Compiling with: (no parameters)",
             "  Test 1 of 4: T()",
             "",
             "     File: a.kl",
             "     Line: 1",
             " Compiled: (no parameters)",
             "     Test: T()",
             "  Message: m",
             "",
             "  Fail() called!",
             "",
             "Stats: Failure after 0 successful tests in 1 files. (0 min, 0 sec)",
             "Not tested: 2 files and 3 tests (the run stopped at the first failure; "
             "/IGNORE runs past failures).",
             "Random seed: 5 (repeat this order with /SEED 5)"}},
        ConsoleCase{"a slow test, also when warnings are hidden",
                    {TestSlow{"Waits", 120}},
                    {"  Slow: Waits() has run for 120 s"},
                    {"  Slow: Waits() has run for 120 s"},
                    true},
        ConsoleCase{"an aborted run says so also when warnings are hidden",
                    {RunFinished{0, 7, 2, 59, RunStatus::RunAbortedByUser}},
                    {"Testing aborted by the user."},
                    {"", "Testing aborted by the user."},
                    true},
        ConsoleCase{
            "an aborted run names the test that was running, not one that ended",
            {FileStarted{"/work/a.kl", 0, 2}, VariantStarted{"/UNICODE", 1, 2},
             TestStarted{"Done", 1, 2, 1, 2}, TestPassed{}, TestStarted{"Hangs", 2, 2, 1, 2},
             RunFinished{0, 1, 1, 0, RunStatus::RunAbortedByUser}, FileStarted{"/work/b.kl", 1, 2},
             VariantStarted{"", 0, 1}, RunFinished{0, 1, 2, 0, RunStatus::RunAbortedByUser}},
            {"Stats: 1 successful tests in 1 files. (0 min, 0 sec)", "Testing aborted by the user.",
             "  Running: Hangs() in a.kl [/UNICODE]",
             "Stats: 1 successful tests in 2 files. (0 min, 0 sec)",
             "Testing aborted by the user."},
            {"Preparing file 1 of 2: a.kl", "Compiling with: /UNICODE", "  Test 1 of 2: Done()",
             "  Test 2 of 2: Hangs()", "", "Stats: 1 successful tests in 1 files. (0 min, 0 sec)",
             "Testing aborted by the user.", "  Running: Hangs() in a.kl [/UNICODE]",
             "Preparing file 2 of 2: b.kl", "Compiling with: ", "",
             "Stats: 1 successful tests in 2 files. (0 min, 0 sec)",
             "Testing aborted by the user."}},
        ConsoleCase{"report written",
                    {ReportWritten{"/r/report.html", true}},
                    {},
                    {"Report written to: /r/report.html"}},
        ConsoleCase{"report not written",
                    {ReportWritten{"/r/missing/report.html", false}},
                    {"Cannot create report file: /r/missing/report.html"},
                    {"Cannot create report file: /r/missing/report.html"},
                    true},
        ConsoleCase{"JUnit file written",
                    {JunitWritten{"/r/junit.xml", true}},
                    {},
                    {"JUnit file written to: /r/junit.xml"}},
        ConsoleCase{"JUnit file not written",
                    {JunitWritten{"/dev/full", false}},
                    {"Cannot create JUnit file: /dev/full"},
                    {"Cannot create JUnit file: /dev/full"}},
        ConsoleCase{"coverage figures, with /QUIET too",
                    {CoverageMeasured{{{"lib/a.kli", 3, 2, {7}}, {"b.kli", 2, 2, {}}}, true}},
                    {"Coverage: 4 of 5 lines (80.0 %) in 2 files"},
                    {"Coverage: 4 of 5 lines (80.0 %) in 2 files"},
                    true},
        ConsoleCase{"no counts came",
                    {CoverageMeasured{{}, false}},
                    {"Warning: no test program wrote line counts (is the compiler the bundled "
                     "toolchain?); no coverage file is written."},
                    {"Warning: no test program wrote line counts (is the compiler the bundled "
                     "toolchain?); no coverage file is written."}},
        ConsoleCase{"coverage file not written",
                    {CoverageWritten{"/COBERTURA", "/dev/full", false}},
                    {"Cannot create /COBERTURA file: /dev/full"},
                    {"Cannot create /COBERTURA file: /dev/full"}},
        ConsoleCase{"events without lines",
                    {TestProgramWritten{2, 2}, TestsAnnounced{5}, TestPassed{},
                     FileFinished{"/work/a.kl"}, Cancelled{}, RunEnded{kNoReport, "/tmp/"}},
                    {},
                    {}}));

// Which lines a terminal shows in colour, with Verbose (which shows every line that has one).
struct ColourCase {
  // Shown by PrintTo as the label of a failing row.
  const char* name;
  // Always printed with Verbose and colour on, so lines that only Verbose shows get their colour
  // checked too.
  std::vector<RunEvent> events;
  // Raw lines with their codes. A coloured line is wrapped whole, its code first and \x1B[0m last,
  // and empty lines between blocks carry no code.
  Lines coloured;
};

// Same reason as for ConsoleCase: gtest prints only the row's name instead of its bytes.
void PrintTo(const ColourCase& c, std::ostream* out) { *out << c.name; }

// Red marks errors: a failure's closing line, a failed launch, the "Error:" line of a compiler
// error (not its text), a parser error, and the statistics of a run with failures.
std::string Red(const std::string& text) { return "\x1B[31m" + text + "\x1B[0m"; }
// Yellow marks warnings: a parser warning with its IncludeFile and Line lines, a skipped file, a
// slow test, and "Testing aborted by the user", along with the statistics of an aborted run that
// had no failures.
std::string Yellow(const std::string& text) { return "\x1B[33m" + text + "\x1B[0m"; }

// Each ColourCase row becomes one instance of the test below.
class ConsoleColourTest : public testing::TestWithParam<ColourCase> {};

// Compared without stripping, so both the codes and their exact placement around each line are
// checked.
TEST_P(ConsoleColourTest, ColoursTheLinesTheWindowColours) {
  // The flags are true, true for Verbose and colour, and the row's events go through the same
  // Printed helper as the plain table.
  EXPECT_EQ(Printed(GetParam().events, true, true), GetParam().coloured);
}

// Besides red and yellow, a passing run's statistics are green (code 32), a test start is dim
// (code 2), and debug output is blue (code 34). Seed lines, "Running" lines, rules, the banner and
// file-level problems stay plain. In the debug row, the test program's own \x1B[31m appears as
// escaped text between the listener's codes, so its output cannot turn a line red.
INSTANTIATE_TEST_SUITE_P(
    Events, ConsoleColourTest,
    testing::Values(
        ColourCase{"progress lines stay plain",
                   {RunStarted{"K 1", 1, 3}, FileStarted{"/work/a.kl", 0, 1},
                    VariantStarted{"/UNICODE", 0, 1}, ProgramRestarted{}},
                   {kRule, kBanner, kRule, "  Using compiler: K 1", "", "Random seed: 3",
                    "Preparing file 1 of 1: a.kl", "Compiling with: /UNICODE", "",
                    "Restarting Program for remaining tests."}},
        ColourCase{
            "test start", {TestStarted{"Add", 1, 2, 0, 1}}, {"\x1B[2m  Test 1 of 2: Add()\x1B[0m"}},
        ColourCase{"a failure's closing line",
                   {TestFailed{FailureKind::Timeout, "TIMEOUT", "/work/t.kl", "", "/UNICODE",
                               "The test ran longer than 5 seconds.", "Loops"}},
                   {"", "     File: t.kl", "     Line: ", " Compiled: /UNICODE",
                    "     Test: Loops()", "  Message: The test ran longer than 5 seconds.", "",
                    Red("  Time limit exceeded!"), ""}},
        ColourCase{
            "an aborted run, without failures and with",
            {FileStarted{"/work/t.kl", 0, 1}, VariantStarted{"/UNICODE", 0, 1},
             TestStarted{"Waits", 1, 1, 0, 1}, RunFinished{.status = RunStatus::RunAbortedByUser},
             RunFinished{.failures = 1, .status = RunStatus::RunAbortedByUser, .seed = 4}},
            {"Preparing file 1 of 1: t.kl", "Compiling with: /UNICODE",
             "\x1B[2m  Test 1 of 1: Waits()\x1B[0m", "",
             Yellow("Stats: 0 successful tests in 0 files. (0 min, 0 sec)"),
             Yellow("Testing aborted by the user."), "  Running: Waits() in t.kl [/UNICODE]", "",
             Red("Stats: Failure after 0 successful tests in 0 files. (0 min, 0 sec)"),
             "Random seed: 4 (repeat this order with /SEED 4)",
             Yellow("Testing aborted by the user."), "  Running: Waits() in t.kl [/UNICODE]"}},
        ColourCase{"a failed launch's error",
                   {LaunchFailed{LaunchProblem::CannotStart, "/UNICODE", "/work/t.kl"}},
                   {"", "    File : t.kl", " Compiled: /UNICODE",
                    Red("    Error: Cannot execute program."), ""}},
        ColourCase{"a compiler error, its text plain",
                   {CompilerFailed{"/UNICODE", "one\ntwo", "/work/t.kl"}},
                   {"", "    File : t.kl", " Compiled: /UNICODE", Red("    Error: Compiler Error"),
                    "  one", "  two", ""}},
        ColourCase{"a parser error",
                   {ParserProblem{false, "bad", "/work/t.kl", "/work/inc.kl", 4}},
                   {"", "         File : t.kl", Red("  Parser Error: bad"),
                    " IncludeFile: /work/inc.kl", "        Line: 4", ""}},
        ColourCase{"warnings",
                   {ParserProblem{true, "odd", "/work/t.kl", "/work/inc.kl", 9},
                    FileSkipped{"/work/t.kl"}},
                   {Yellow("Parser Warning: odd"), Yellow(" IncludeFile: /work/inc.kl"),
                    Yellow("        Line: 9"), "", Yellow(kSkip), ""}},
        ColourCase{
            "a slow test", {TestSlow{"Waits", 60}}, {Yellow("  Slow: Waits() has run for 60 s")}},
        // The codes cannot be forged: a test program's escape stays visible inside them.
        ColourCase{
            "debug output", {DebugOutput{"\x1B[31mred"}}, {"\x1B[34m  Debug: \\x1B[31mred\x1B[0m"}},
        ColourCase{"statistics of a passing run",
                   {RunFinished{0, 7, 2, 125, RunStatus::RunCompleted, 5}},
                   {"", "\x1B[32mStats: 7 successful tests in 2 files. (2 min, 5 sec)\x1B[0m"}},
        ColourCase{"statistics of a failing run, the seed plain",
                   {RunFinished{1, 4, 1, 61, RunStatus::RunAbortedOnFailure, 123}},
                   {"", Red("Stats: Failure after 4 successful tests in 1 files. (1 min, 1 sec)"),
                    "Random seed: 123 (repeat this order with /SEED 123)"}},
        ColourCase{"problems and outputs stay plain",
                   {NoInputFiles{}, ReportWritten{"/r/x.html", false}},
                   {"Vorantis: No input files given", "Try 'Vorantis /?' for more information",
                    "Cannot create report file: /r/x.html"}}));

}  // namespace

}  // namespace vorantis
