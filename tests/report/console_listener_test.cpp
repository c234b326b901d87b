// The console's lines for each event of a run, without and with Verbose.

#include "report/console_listener.h"

#include <gtest/gtest.h>

#include <sstream>

#include "recording_surface.h"
#include "run/version_banner.h"

namespace vorantis {

namespace {

using Lines = std::vector<std::string>;

struct ConsoleCase {
  const char* name;
  std::vector<RunEvent> events;
  Lines console;  // Verbose off
  Lines verbose;  // Verbose on
  bool hideWarnings = false;
  bool ignoreErrors = false;
};

void PrintTo(const ConsoleCase& c, std::ostream* out) { *out << c.name; }

Lines Printed(const ConsoleCase& c, bool verbose) {
  RunSettings settings;
  settings.BaseDirectory = "/work/";
  settings.Verbose = verbose;
  settings.HideWarnings = c.hideWarnings;
  settings.IgnoreErrors = c.ignoreErrors;
  std::ostringstream out;
  ConsoleListener listener(settings, out);
  for (const RunEvent& event : c.events) listener.OnEvent(event);
  Lines lines;
  std::istringstream in(out.str());
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class ConsoleListenerTest : public testing::TestWithParam<ConsoleCase> {};

TEST_P(ConsoleListenerTest, PrintsTheLinesOfEachEvent) {
  EXPECT_EQ(Printed(GetParam(), false), GetParam().console) << "Verbose off";
  EXPECT_EQ(Printed(GetParam(), true), GetParam().verbose) << "Verbose on";
}

const std::string kRule(VersionBanner().size() + 4, '-');
const std::string kBanner = "  " + std::string(VersionBanner());
const char* const kSkip = "  Warning: No valid ProcedureUnit Keywords found. Skipping this file.";
NoReport kNoReport;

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
                    {RunStarted{"Korvalang 6.1", 1}},
                    {},
                    {kRule, kBanner, kRule, "  Using compiler: Korvalang 6.1", ""}},
        ConsoleCase{"run header without compiler version",
                    {RunStarted{"", 2}},
                    {},
                    {kRule, kBanner, kRule, "  Using compiler: ", ""}},
        ConsoleCase{"file start",
                    {FileStarted{"/work/a.kl", 0, 2}, FileStarted{"/other/b.kl", 1, 2}},
                    {},
                    {"Preparing file 1 of 2: a.kl", "Preparing file 2 of 2: ../other/b.kl"}},
        ConsoleCase{
            "variant start", {VariantStarted{"/UNICODE", 1, 2}}, {}, {"Compiling with: /UNICODE"}},
        ConsoleCase{
            "test start", {TestStarted{"Addition", 3, 5, 0, 2}}, {}, {"  Test 3 of 5: Addition()"}},
        ConsoleCase{
            "restart", {ProgramRestarted{}}, {""}, {"", "Restarting Program for remaining tests."}},
        ConsoleCase{
            "fail",
            {TestFailed{FailureKind::Fail, "FAIL", "/work/t.kl", "3", "/UNICODE", "m", "F"}},
            {"     File: t.kl", "     Line: 3", " Compiled: /UNICODE", "     Test: F()",
             "  Message: m", "", "  Fail() called!"},
            {"", "     File: t.kl", "     Line: 3", " Compiled: /UNICODE", "     Test: F()",
             "  Message: m", "", "  Fail() called!"}},
        ConsoleCase{"assert failure",
                    {TestFailed{FailureKind::AssertFail, "ASSERTFAIL: a = b", "/work/t/x.kl", "7",
                                "/UNICODE", "sum", "Add"}},
                    {"     File: t/x.kl", "     Line: 7", " Compiled: /UNICODE", "     Test: Add()",
                     "  Message: sum", "", "  Assert( a = b) failed!"},
                    {"", "     File: t/x.kl", "     Line: 7", " Compiled: /UNICODE",
                     "     Test: Add()", "  Message: sum", "", "  Assert( a = b) failed!"}},
        ConsoleCase{
            "short assert message gives an empty expression",
            {TestFailed{FailureKind::AssertFail, "ASSERTFAIL", "", "", "/UNICODE", "", "A"}},
            {"     File: ", "     Line: ", " Compiled: /UNICODE", "     Test: A()",
             "  Message: ", "", "  Assert() failed!"},
            {"", "     File: ", "     Line: ", " Compiled: /UNICODE", "     Test: A()",
             "  Message: ", "", "  Assert() failed!"}},
        ConsoleCase{
            "signal",
            {TestFailed{FailureKind::Signal, "SIGNAL", "/work/t.kl", "1", "/UNICODE", "", "S"}},
            {"     File: t.kl", "     Line: 1", " Compiled: /UNICODE", "     Test: S()",
             "  Message: ", "", "  Fatal error signal received!"},
            {"", "     File: t.kl", "     Line: 1", " Compiled: /UNICODE", "     Test: S()",
             "  Message: ", "", "  Fatal error signal received!"}},
        ConsoleCase{
            "time limit",
            {TestFailed{FailureKind::Timeout, "TIMEOUT", "/work/t.kl", "", "/UNICODE",
                        "The test ran longer than 5 seconds.", "Loops"}},
            {"     File: t.kl", "     Line: ", " Compiled: /UNICODE", "     Test: Loops()",
             "  Message: The test ran longer than 5 seconds.", "", "  Time limit exceeded!"},
            {"", "     File: t.kl", "     Line: ", " Compiled: /UNICODE", "     Test: Loops()",
             "  Message: The test ran longer than 5 seconds.", "", "  Time limit exceeded!"}},
        ConsoleCase{
            "on error",
            {TestFailed{FailureKind::OnError, "ONERROR", "/work/t.kl", "2", "/UNICODE", "m", "O"}},
            {"     File: t.kl", "     Line: 2", " Compiled: /UNICODE", "     Test: O()",
             "  Message: m", "", "  Error caught by OnError library!"},
            {"", "     File: t.kl", "     Line: 2", " Compiled: /UNICODE", "     Test: O()",
             "  Message: m", "", "  Error caught by OnError library!"}},
        ConsoleCase{
            "start failure",
            {LaunchFailed{LaunchProblem::CannotStart, "/UNICODE", "/work/t.kl"}},
            {"    File : t.kl", " Compiled: /UNICODE", "    Error: Cannot execute program."},
            {"", "    File : t.kl", " Compiled: /UNICODE", "    Error: Cannot execute program."}},
        ConsoleCase{"pipe failure",
                    {LaunchFailed{LaunchProblem::NoPipe, "/UNICODE", "/work/t.kl"}},
                    {"    File : t.kl", " Compiled: /UNICODE",
                     "    Error: Cannot create pipes for communication."},
                    {"", "    File : t.kl", " Compiled: /UNICODE",
                     "    Error: Cannot create pipes for communication."}},
        ConsoleCase{"compiler error of three lines",
                    {CompilerFailed{"/UNICODE", "one\r\ntwo <b>\r\nthree", "/work/t.kl"}},
                    {"    File : t.kl", " Compiled: /UNICODE", "    Error: Compiler Error", "  one",
                     "  two <b>", "  three"},
                    {"", "    File : t.kl", " Compiled: /UNICODE", "    Error: Compiler Error",
                     "  one", "  two <b>", "  three"}},
        ConsoleCase{
            "parser error in the main file without a line",
            {ParserProblem{false, "Cannot read sourcefile.", "/work/t.kl", "/work/t.kl", -1}},
            {"         File : t.kl", "  Parser Error: Cannot read sourcefile."},
            {"", "         File : t.kl", "  Parser Error: Cannot read sourcefile."}},
        ConsoleCase{"parser error in an include",
                    {ParserProblem{false, "bad", "/work/t.kl", "/work/inc.kl", 4}},
                    {"         File : t.kl", "  Parser Error: bad", " IncludeFile: /work/inc.kl",
                     "        Line: 4"},
                    {"", "         File : t.kl", "  Parser Error: bad",
                     " IncludeFile: /work/inc.kl", "        Line: 4"}},
        ConsoleCase{"parser warning in an include",
                    {ParserProblem{true, "odd", "/work/t.kl", "/work/inc.kl", 9}},
                    {"         File : t.kl", "Parser Warning: odd", " IncludeFile: /work/inc.kl",
                     "        Line: 9"},
                    {"Parser Warning: odd", " IncludeFile: /work/inc.kl", "        Line: 9"}},
        ConsoleCase{"skipped file", {FileSkipped{"/work/t.kl"}}, {"  File : t.kl", kSkip}, {kSkip}},
        ConsoleCase{
            "hidden warnings and skips show nothing",
            {ParserProblem{true, "w", "/work/a.kl", "/work/a.kl", 2}, FileSkipped{"/work/a.kl"}},
            {},
            {},
            true},
        ConsoleCase{"debug output", {DebugOutput{"value 3"}}, {}, {"  Debug: value 3"}},
        // Text from a test program cannot move the console's cursor or change its terminal.
        ConsoleCase{
            "control characters from a test program",
            {TestFailed{FailureKind::Fail, "FAIL", "/work/t.kl", "1", "/UNICODE",
                        "\x1B[2Jgone\r\n\tx\xC2\x9B\x7F\xC3\xA9", "T\a"}},
            {"     File: t.kl", "     Line: 1", " Compiled: /UNICODE", "     Test: T\\x07()",
             "  Message: \\x1B[2Jgone\\x0D\\x0A\tx\\u009B\\x7F\xC3\xA9", "", "  Fail() called!"},
            {"", "     File: t.kl", "     Line: 1", " Compiled: /UNICODE", "     Test: T\\x07()",
             "  Message: \\x1B[2Jgone\\x0D\\x0A\tx\\u009B\\x7F\xC3\xA9", "", "  Fail() called!"}},
        ConsoleCase{"debug output with control characters",
                    {DebugOutput{"\x1B]0;title\x07"}},
                    {},
                    {"  Debug: \\x1B]0;title\\x07"}},
        ConsoleCase{"statistics",
                    {RunFinished{0, 7, 2, 125, RunStatus::RunCompleted}},
                    {"Stats: 7 successful tests in 2 files. (2 min, 5 sec)"},
                    {"", "Stats: 7 successful tests in 2 files. (2 min, 5 sec)"}},
        ConsoleCase{"no statistics without failures when warnings are hidden",
                    {RunFinished{0, 7, 2, 59, RunStatus::RunCompleted}},
                    {},
                    {""},
                    true},
        ConsoleCase{"statistics of failures with IgnoreErrors, also when warnings are hidden",
                    {RunFinished{3, 7, 2, 0, RunStatus::RunCompleted}},
                    {"Stats: 3 failures, 7 successful tests in 2 files. (0 min, 0 sec)"},
                    {"", "Stats: 3 failures, 7 successful tests in 2 files. (0 min, 0 sec)"},
                    true,
                    true},
        ConsoleCase{"statistics of a run stopped by a failure",
                    {RunFinished{1, 4, 1, 61, RunStatus::RunAbortedOnFailure}},
                    {"Stats: Failure after 4 successful tests in 1 files. (1 min, 1 sec)"},
                    {"", "Stats: Failure after 4 successful tests in 1 files. (1 min, 1 sec)"},
                    true},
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
        ConsoleCase{"events without lines",
                    {TestProgramWritten{2, 2}, TestsAnnounced{5}, TestPassed{},
                     FileFinished{"/work/a.kl"}, Cancelled{}, RunEnded{kNoReport}},
                    {},
                    {}}));

}  // namespace

}  // namespace vorantis
