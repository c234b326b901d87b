// Whole runs of the vorantis binary over the fixture test files: the real klcompiler where it
// can show the behaviour, stand-in compilers and test programs for what it never does. Each
// run's whole console output is compared with its expected file in expected/.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/wait.h>

#include "support/processes.h"
#include "support/temp_dir.h"
#include "support/watchdog.h"
#include "vorantis_process.h"

namespace vorantis {
namespace {

using test_support::ChildGroups;
using test_support::EnvironmentChanges;
using test_support::FinishVorantis;
using test_support::LiveMembers;
using test_support::LiveOnes;
using test_support::Outcome;
using test_support::RunVorantis;
using test_support::StandardStreams;
using test_support::Started;
using test_support::StartVorantis;
using test_support::TempDir;
using test_support::WaitForOutput;

const std::string kFixtures = E2E_SOURCE_DIR "/fixtures/";
const std::string kExpected = E2E_SOURCE_DIR "/expected/";
const std::string kTop = SOURCE_TOP "/";

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// A compile error in the test file or its includes is reported at the line of the generated
// program that includes the test file, which moves whenever the framework include grows.
std::string InclusionLine() {
  const std::string framework = ReadFile(SOURCE_TOP "/src/execution/framework.kl");
  const auto lines = std::count(framework.begin(), framework.end(), '\n');
  return "On line: " + std::to_string(lines + 6) + "\n";  // four head lines, an empty line, then it
}

// Paths of this checkout, the run's duration and the inclusion line are the only parts that
// differ between machines, runs and versions of the framework.
std::string Normalized(std::string text, const std::string& scratch) {
  text = std::regex_replace(text, std::regex(InclusionLine()), "On line: <inclusion>\n");
  text = std::regex_replace(text, std::regex(kFixtures), "<fixtures>/");
  text = std::regex_replace(text, std::regex(kTop), "<top>/");
  text = std::regex_replace(text, std::regex(scratch), "<scratch>/");
  return std::regex_replace(text, std::regex(R"(\(\d+ min, \d+ sec\))"), "(M min, S sec)");
}

// With E2E_WRITE_EXPECTED set, a differing expected file is rewritten for review instead.
void ExpectMatchesFile(const std::string& actual, const std::string& name) {
  const std::string path = kExpected + name + ".txt";
  if (std::getenv("E2E_WRITE_EXPECTED") && ReadFile(path) != actual)
    std::ofstream(path, std::ios::binary) << actual;
  EXPECT_EQ(actual, ReadFile(path)) << "expected/" << name << ".txt";
}

struct Case {
  std::string name;  // the expected file, expected/<name>.txt
  std::vector<std::string> arguments;
  int exitCode;
  EnvironmentChanges environment = {};
  std::string directory = kFixtures;  // where vorantis runs
  StandardStreams streams = StandardStreams::Captured;
};

// The processes the stand-ins wrote down: themselves and what they started.
std::vector<pid_t> ProcessesIn(const std::string& path) {
  std::vector<pid_t> pids;
  std::ifstream file(path);
  for (pid_t pid; file >> pid;) pids.push_back(pid);
  return pids;
}

// Every run gets its own temporary directory, which must be empty again afterwards, and no
// process the stand-ins started may outlive it. Every test keeps its record of failed tests in
// a cache of its own: the record of the fixtures' directory grows with each test that fails
// there, and what one test finds in it must not depend on which tests ran before.
class RunTest : public ::testing::Test {
 protected:
  EnvironmentChanges Environment() const {
    return {{"KORVALANG_HOME", KORVALANG_HOME},     {"KORVALANG_SEED", "7"},
            {"VORANTIS_CACHE_DIR", cache_.c_str()}, {"TMPDIR", temporary_.Path().c_str()},
            {"STANDIN_PROGRAM", STANDIN_PROGRAM},   {"STANDIN_PIDFILE", pids_.c_str()}};
  }

  Outcome Run(const Case& c) {
    std::filesystem::remove(pids_);
    EnvironmentChanges environment = Environment();
    environment.insert(environment.end(), c.environment.begin(), c.environment.end());
    std::vector<std::string> arguments;
    for (const std::string& a : c.arguments)
      arguments.push_back(a == "{standin}" ? STANDIN_COMPILER : a);
    Outcome outcome = RunVorantis(arguments, c.directory, environment, c.streams);
    EXPECT_TRUE(std::filesystem::is_empty(temporary_.Path())) << c.name << ": temporary files left";
    EXPECT_EQ(LiveOnes(ProcessesIn(pids_)), std::vector<pid_t>{}) << c.name << ": processes left";
    return outcome;
  }

  void Check(const Case& c) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = Run(c);
    EXPECT_EQ(outcome.exitCode, c.exitCode);
    EXPECT_EQ(outcome.err, "");
    ExpectMatchesFile(Normalized(outcome.out, scratch_.Path()), c.name);
  }

  // Runs the bash `script` in `directory` with the environment of every run and $VORANTIS
  // naming the binary, for what needs a shell: pipes, process substitution, limits.
  Outcome RunShell(const std::string& script, const std::string& directory) {
    const std::string file = scratch_.Write("script.sh", script);
    const std::string command =
        "cd '" + directory +
        "' && env KORVALANG_HOME=" KORVALANG_HOME " KORVALANG_SEED=7 VORANTIS_CACHE_DIR=" + cache_ +
        " TMPDIR=" + temporary_.Path() + " VORANTIS=" VORANTIS_BINARY " bash " + file;
    Outcome outcome;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return outcome;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      outcome.out.append(buffer, n);
    const int status = ::pclose(pipe);
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    EXPECT_TRUE(std::filesystem::is_empty(temporary_.Path())) << script << ": temporary files left";
    return outcome;
  }

  void CheckShell(const std::string& name, const std::string& script, int exitCode,
                  const std::string& directory) {
    SCOPED_TRACE(name);
    const Outcome outcome = RunShell(script, directory);
    EXPECT_EQ(outcome.exitCode, exitCode);
    ExpectMatchesFile(Normalized(outcome.out, scratch_.Path()), name);
  }

  TempDir temporary_;
  TempDir scratch_;
  std::string pids_ = scratch_.Path() + "pids";
  std::string cache_ = scratch_.Path() + "cache";
};

TEST_F(RunTest, RealCompilerRuns) {
  const Case cases[] = {
      {"passing", {"pass/arithmetic.kl", "pass/text.kl"}, 0},
      {"passing-verbose", {"/VERBOSE", "pass/arithmetic.kl", "pass/text.kl"}, 0},
      {"failure-kinds",
       {"/VERBOSE", "/IGNORE", "fail/fail.kl", "fail/assert.kl", "fail/onerror.kl", "fail/ends.kl",
        "fail/debug.kl"},
       1},
      {"failure-kinds-silent",
       {"/IGNORE", "fail/fail.kl", "fail/assert.kl", "fail/onerror.kl", "fail/ends.kl",
        "fail/debug.kl"},
       1},
      {"values-on-failure", {"/IGNORE", "values/balance.kl"}, 1},
      {"warnings", {"warn/options_in_include.kl"}, 0},
      {"warnings-quiet", {"/QUIET", "warn/options_in_include.kl"}, 0},
      {"warnings-quiet-verbose", {"/QUIET", "/VERBOSE", "warn/options_in_include.kl"}, 0},
      {"skipped", {"/VERBOSE", "mixed/no_tests.kl"}, 1},  // nothing could be tested
      // The same without a single other line: the exit code 1 is still said.
      {"skipped-quiet", {"/QUIET", "mixed/no_tests.kl"}, 1},
      {"first-file-fails",
       {"/VERBOSE", "mixed/no_tests.kl", "mixed/first_fails.kl", "mixed/second.kl"},
       1},
      {"ignore-restarts", {"/VERBOSE", "/IGNORE", "ignore/five.kl"}, 1},
      {"ignore-failing-startup", {"/VERBOSE", "/IGNORE", "ignore/startup_fails.kl"}, 1},
      {"variants", {"/VERBOSE", "variants/threads.kl"}, 0},
      {"include-syntax-error", {"include/uses_broken.kl"}, 1},
      {"include-path-reset", {"/VERBOSE", "include/include_path.kl"}, 0},
      {"missing-input", {"/VERBOSE", "missing.kl", "pass/text.kl"}, 1},
      {"empty-input-list", {"/VERBOSE", "nothing/*.kl"}, 1},
      {"no-compiler", {"pass/text.kl"}, 1, {{"KORVALANG_HOME", nullptr}, {"PATH", "/nonexistent"}}},
      {"compiler-without-standby", {"/COMPILER", "/bin/echo", "pass/text.kl"}, 1},
  };
  for (const Case& c : cases) Check(c);
}

TEST_F(RunTest, StandInCompilerAndProgramRuns) {
  auto with = [](const char* compiler, const char* program) {
    return EnvironmentChanges{{"E2E_COMPILER", compiler}, {"STANDIN_SCENARIO", program}};
  };
  const std::vector<std::string> oneTest{"/COMPILER", "{standin}", "/VERBOSE", "mixed/second.kl"};
  const Case cases[] = {
      {"standin-linker-error", oneTest, 1, with("linker", "normal")},
      {"standin-no-program",
       {"/COMPILER", "{standin}", "/IGNORE", "mixed/second.kl", "pass/text.kl"},
       1,
       with("no-program", "normal")},
      {"standin-macro-block", oneTest, 1, with("macro", "normal")},
      {"standin-ignores-end", oneTest, 0, with("ignore-end", "normal")},
      {"standin-empty-frames", oneTest, 0, with("program", "empty-frames")},
      {"standin-unknown-word", oneTest, 0, with("program", "unknown-word")},
      {"standin-dies", oneTest, 1, with("program", "dies")},
      {"standin-no-pipe", oneTest, 1, with("program", "exit2")},
      {"standin-cut-frame", oneTest, 1, with("program", "cut-fail")},
      {"standin-huge-frame", oneTest, 1, with("program", "huge-frame")},
      {"standin-leftover-holds-pipe", oneTest, 1, with("program", "leaves-sleeper")},
      {"standin-leftover-after-end", oneTest, 0, with("program", "ends-leaving-sleeper")},
      {"standin-compiler-leftover", oneTest, 1, with("leaves-sleeper", "normal")},
      {"standin-leftover-writes", oneTest, 1, with("program", "leaves-writer")},
      {"standin-escaper-holds-pipe", oneTest, 1, with("program", "escapes")},
      {"standin-escaper-holds-stderr", oneTest, 0, with("program", "escapes-with-stderr")},
      {"standin-compiler-timeout",
       {"/COMPILER", "{standin}", "/VERBOSE", "/TIMEOUT", "1", "mixed/second.kl"},
       1,
       with("hangs", "normal")},
  };
  for (const Case& c : cases) Check(c);
}

// A test program's standard error is read with its standard output, never passed on to
// Vorantis's own: what the program writes before its first message and after its last arrives,
// however much it is, and its end is shown with /VERBOSE (it was written outside any test).
TEST_F(RunTest, TestProgramsStandardErrorIsReadNotPassedOn) {
  const std::string note = " cut; the last 100 lines, 64 KB at most, are kept]\n    ";
  const std::string before =
      "  Output:\n    [2 earlier lines (134482 bytes)" + note + std::string(65536, 'x') + "\n";
  const std::string after =
      "  Output:\n    [1 earlier line (134464 bytes)" + note + std::string(65536, 'y') + "\n";
  for (const bool verbose : {false, true}) {
    SCOPED_TRACE(verbose ? "/VERBOSE" : "quiet");
    std::vector<std::string> arguments{"/COMPILER", "{standin}", "mixed/second.kl"};
    if (verbose) arguments.insert(arguments.begin(), "/VERBOSE");
    const Outcome outcome = Run(
        {"", arguments, 0, {{"E2E_COMPILER", "program"}, {"STANDIN_SCENARIO", "writes-error"}}});
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.err, "");
    auto count = [&](const std::string& block) {
      std::size_t n = 0;
      for (std::size_t at = 0; (at = outcome.out.find(block, at)) != std::string::npos; ++n) ++at;
      return n;
    };
    // One launch per compiler variant.
    EXPECT_EQ(count(before), verbose ? 2u : 0u);
    EXPECT_EQ(count(after), verbose ? 2u : 0u);
    EXPECT_EQ(outcome.out.find("xxxxx") != std::string::npos, verbose);
  }
}

// A process that a test program leaves behind outside its process group and session comes back
// to Vorantis and is ended with the launch; it holds none of Vorantis's own streams (the
// program's standard error is its output pipe), so a pipeline after Vorantis ends with Vorantis.
TEST_F(RunTest, AProcessThatLeftTheProgramsGroupEndsWithTheLaunch) {
  test_support::Watchdog hang(300);  // the process never ends by itself
  const std::string script =
      "set -o pipefail\nE2E_COMPILER=program STANDIN_SCENARIO=escapes-with-stderr "
      "STANDIN_PROGRAM=" STANDIN_PROGRAM " STANDIN_PIDFILE=" +
      pids_ + " \"$VORANTIS\" /COMPILER " STANDIN_COMPILER " /VERBOSE mixed/second.kl 2>&1 | cat\n";
  CheckShell("standin-escaper-holds-stderr", script, 0, kFixtures);
  EXPECT_EQ(LiveOnes(ProcessesIn(pids_)), std::vector<pid_t>{});
}

// A process that holds the pipe from beyond Vorantis's reach (its parent left the program's group
// holding nothing of the program's) is not said to be killed.
TEST_F(RunTest, AProcessBeyondReachIsNotSaidToBeKilled) {
  EnvironmentChanges environment = Environment();
  environment.insert(environment.end(),
                     {{"E2E_COMPILER", "program"}, {"STANDIN_SCENARIO", "escapes-beyond-reach"}});
  const Outcome outcome = RunVorantis(
      {"/COMPILER", STANDIN_COMPILER, "/VERBOSE", "mixed/second.kl"}, kFixtures, environment);
  const std::vector<pid_t> left = LiveOnes(ProcessesIn(pids_));
  for (pid_t pid : left) ::kill(pid, SIGKILL);
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_NE(outcome.out.find("A process it left running keeps the pipe open."), std::string::npos)
      << outcome.out;
  EXPECT_EQ(outcome.out.find("was killed"), std::string::npos) << outcome.out;
  EXPECT_EQ(left.size(), 2u) << "the two out of reach, and nothing else";
}

// Files tested at once (/JOBS 2) show the run one worker shows, line for line: every file's
// lines together and in input order, the files after a failure that already ran left out, and
// the outputs that a stopped run, a parser error or a missing file make.
TEST_F(RunTest, FilesTestedAtOnceShowTheOneWorkerRun) {
  const Case cases[] = {
      {"passing-verbose", {"/VERBOSE", "pass/arithmetic.kl", "pass/text.kl"}, 0},
      {"failure-kinds",
       {"/VERBOSE", "/IGNORE", "fail/fail.kl", "fail/assert.kl", "fail/onerror.kl", "fail/ends.kl",
        "fail/debug.kl"},
       1},
      {"failure-kinds-silent",
       {"/IGNORE", "fail/fail.kl", "fail/assert.kl", "fail/onerror.kl", "fail/ends.kl",
        "fail/debug.kl"},
       1},
      {"first-file-fails",
       {"/VERBOSE", "mixed/no_tests.kl", "mixed/first_fails.kl", "mixed/second.kl"},
       1},
      {"missing-input", {"/VERBOSE", "missing.kl", "pass/text.kl"}, 1},
  };
  for (Case c : cases) {
    c.arguments.insert(c.arguments.begin(), {"/JOBS", "2"});
    Check(c);
  }
  // More files than workers, the failure late, files after it running when it comes.
  std::vector<std::string> failing{"-j", "2", "/VERBOSE"};
  for (int i = 0; i < 3; ++i) failing.push_back("pass/arithmetic.kl");
  failing.insert(failing.end(), {"fail/assert.kl", "pass/text.kl", "variants/threads.kl"});
  const Outcome alone = RunVorantis({failing.begin() + 2, failing.end()}, kFixtures, Environment());
  const Outcome together = Run({"late-failure", failing, 1});
  EXPECT_EQ(together.exitCode, alone.exitCode);
  EXPECT_EQ(Normalized(together.out, scratch_.Path()), Normalized(alone.out, scratch_.Path()));
  EXPECT_EQ(together.out.find("pass/text.kl"), std::string::npos) << together.out;
}

// A compiler replaces its target: it deletes it and makes it anew. Files tested at once never
// take a name that another one's compiler has just deleted; the stand-in keeps the name free
// until the other worker has taken names since.
TEST_F(RunTest, FilesTestedAtOnceNeverShareATemporaryName) {
  std::vector<std::string> arguments{"/COMPILER", "{standin}", "/VERBOSE"};
  for (const char* file : {"pass/arithmetic.kl", "pass/text.kl", "mixed/second.kl",
                           "variants/threads.kl", "ignore/five.kl", "include/include_path.kl"})
    arguments.push_back(file);
  const EnvironmentChanges replaces{{"E2E_COMPILER", "replaces"}, {"STANDIN_SCENARIO", "normal"}};
  const Outcome alone = Run({"names-alone", arguments, 0, replaces});
  arguments.insert(arguments.begin(), {"/JOBS", "2"});
  const std::string hold = scratch_.Path() + "hold";
  EnvironmentChanges holding = replaces;
  holding.push_back({"STANDIN_HOLD", hold.c_str()});
  const Outcome together = Run({"names-together", arguments, 0, holding});
  EXPECT_EQ(together.exitCode, 0);
  EXPECT_EQ(Normalized(together.out, scratch_.Path()), Normalized(alone.out, scratch_.Path()));
}

// The report and the JUnit file of files tested at once are those of one worker, byte for byte
// but for the times, with and without /IGNORE; so is the debug copy of the last file with tests.
TEST_F(RunTest, FilesTestedAtOnceWriteTheOneWorkerReportAndJunitFile) {
  const std::vector<std::string> files{
      "pass/text.kl",      "fail/assert.kl",         "fail/debug.kl",  "warn/options_in_include.kl",
      "mixed/no_tests.kl", "include/uses_broken.kl", "ignore/five.kl", "pass/arithmetic.kl"};
  auto outputs = [&](const std::vector<std::string>& options) {
    std::vector<std::string> arguments = options;
    for (const char* output : {"/REPORT", "/JUNIT", "/DEBUG"})
      arguments.insert(arguments.end(),
                       {output, scratch_.Path() + std::string(output).substr(1) + ".out"});
    arguments.insert(arguments.end(), files.begin(), files.end());
    const Outcome outcome = Run({"outputs", arguments, 1});
    std::string text = Normalized(outcome.out, scratch_.Path());
    for (const char* output : {"REPORT", "JUNIT", "DEBUG"})
      text += ReadFile(scratch_.Path() + output + ".out");
    // Times, dates and durations; nothing else differs.
    for (const char* pattern :
         {R"(time="[0-9.]+")", R"(timestamp="[0-9T:-]+")", R"(\d+ minutes, \d+ seconds)",
          R"(\d\d/\d\d/\d{4} - \d\d:\d\d:\d\d)", R"(\d+ min, \d+ sec)"})
      text = std::regex_replace(text, std::regex(pattern), "<time>");
    return text;
  };
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"/IGNORE"}, std::vector<std::string>{}}) {
    std::vector<std::string> atOnce = options;
    atOnce.insert(atOnce.end(), {"/JOBS", "2"});
    EXPECT_EQ(outputs(atOnce), outputs(options)) << (options.empty() ? "stopped" : "/IGNORE");
  }
}

// The files the shares of a run are made of.
const std::vector<std::string> kShareFiles{"pass/text.kl",        "mixed/second.kl",
                                           "pass/arithmetic.kl",  "include/include_path.kl",
                                           "variants/threads.kl", "warn/options_in_include.kl",
                                           "mixed/no_tests.kl"};

// The input files a verbose run took up.
std::set<std::string> FilesTakenUp(const std::string& out) {
  std::set<std::string> files;
  const std::regex preparing(R"(Preparing file \d+ of \d+: (\S+))");
  for (std::sregex_iterator m(out.begin(), out.end(), preparing), end; m != end; ++m)
    files.insert((*m)[1]);
  return files;
}

// Shares 1/3, 2/3 and 3/3 test every file exactly once, each file in the share of its position
// in the sorted list, whatever order the files are given in; a share without files is no
// failure. Each share may test its files at once.
TEST_F(RunTest, SharesTestEveryFileOnce) {
  const std::vector<std::string>& files = kShareFiles;
  // The sorted list: include/include_path, mixed/no_tests, mixed/second, pass/arithmetic,
  // pass/text, variants/threads, warn/options_in_include.
  const std::vector<std::vector<std::string>> shares{
      {"include/include_path.kl", "pass/arithmetic.kl", "warn/options_in_include.kl"},
      {"mixed/no_tests.kl", "pass/text.kl"},
      {"mixed/second.kl", "variants/threads.kl"}};
  for (int k = 1; k <= 3; ++k) {
    std::vector<std::string> arguments{"/VERBOSE", "/SHARD", std::to_string(k) + "/3", "-j", "2"};
    arguments.insert(arguments.end(), files.begin(), files.end());
    const Outcome outcome = Run({"share", arguments, 0});
    EXPECT_EQ(outcome.exitCode, 0);
    const std::vector<std::string>& share = shares[k - 1];
    EXPECT_EQ(FilesTakenUp(outcome.out), std::set<std::string>(share.begin(), share.end()))
        << outcome.out;
  }
  Check({"share-without-files", {"--shard", "4/4", "pass/text.kl", "pass/arithmetic.kl"}, 0});
  Check({"empty-input-list", {"/VERBOSE", "--shard", "1/2", "nothing/*.kl"}, 1});
}

// With the times of an earlier run the shares are balanced: longest first into the lightest
// share, a file without a record counted as the median of the recorded ones. Here text.kl
// (10 s over its two suites) is a share alone; the three files without a record count as
// (4.0 + 4.8) / 2 s; second.kl's time is that of its cases, as other writers give it; a file the
// run does not test changes nothing.
TEST_F(RunTest, TimingsBalanceTheShares) {
  const std::string timings = scratch_.Write("timings.xml", R"(<?xml version="1.0"?>
<testsuites name="Vorantis" time="19">
  <testsuite name="pass/text.kl [(no parameters)]" time="6.000" file="pass/text.kl"/>
  <testsuite name="pass/text.kl [/UNICODE]" time="4.000" file="pass/text.kl"/>
  <testsuite name="mixed/no_tests.kl" time="0.200" file="mixed/no_tests.kl"/>
  <testsuite name="variants/threads.kl [/THREAD]" time="4.800" file="variants/threads.kl"/>
  <testsuite name="other writer">
    <testcase name="a" time="3.0" file="mixed/second.kl"/>
    <testcase name="b" time="1.0" file="mixed/second.kl"/>
  </testsuite>
  <testsuite name="gone.kl" time="50" file="gone.kl"/>
</testsuites>
)");
  const std::vector<std::vector<std::string>> shares{
      {"pass/text.kl"},
      {"variants/threads.kl", "warn/options_in_include.kl", "mixed/no_tests.kl"},
      {"include/include_path.kl", "pass/arithmetic.kl", "mixed/second.kl"}};
  for (int k = 1; k <= 3; ++k) {
    std::vector<std::string> arguments{"/VERBOSE", "/TIMINGS", timings, "/SHARD",
                                       std::to_string(k) + "/3"};
    arguments.insert(arguments.end(), kShareFiles.begin(), kShareFiles.end());
    const Outcome outcome = Run({"timed-share", arguments, 0});
    EXPECT_EQ(outcome.exitCode, 0);
    const std::vector<std::string>& share = shares[k - 1];
    EXPECT_EQ(FilesTakenUp(outcome.out), std::set<std::string>(share.begin(), share.end()))
        << outcome.out;
  }
  // A timings file that cannot be used runs nothing.
  const std::string broken = scratch_.Write(
      "broken.xml", "<testsuites>\n  <testsuite file=\"a.kl\" time=\"1\">\n</testsuites>\n");
  const std::string notJunit = scratch_.Write("report.html", "<html><body></body></html>\n");
  const std::string badTime =
      scratch_.Write("bad-time.xml", "<testsuite file=\"pass/text.kl\" time=\"1:30\"/>\n");
  const Case unusable[] = {
      {"timings-missing",
       {"/TIMINGS", scratch_.Path() + "missing.xml", "/SHARD", "1/2", "pass/text.kl"},
       1},
      {"timings-not-xml", {"--timings", broken, "--shard", "1/2", "pass/text.kl"}, 1},
      {"timings-not-junit", {"/TIMINGS", notJunit, "pass/text.kl"}, 1},
      {"timings-bad-time", {"/TIMINGS", badTime, "pass/text.kl"}, 1},
  };
  for (const Case& c : unusable) Check(c);
}

// The JUnit file of a whole run, and one merged from the shares of a run, balance the shares
// of the next run, whatever times the machine took: every file is tested exactly once.
TEST_F(RunTest, TheJunitFileOfARunTimesTheNextOne) {
  const std::string junit = scratch_.Path() + "junit.xml";
  std::vector<std::string> whole{"/JUNIT", junit};
  whole.insert(whole.end(), kShareFiles.begin(), kShareFiles.end());
  ASSERT_EQ(Run({"whole", whole, 0}).exitCode, 0);
  std::vector<std::string> merged;
  for (int k = 1; k <= 2; ++k) {
    const std::string part = scratch_.Path() + "part" + std::to_string(k) + ".xml";
    std::vector<std::string> arguments{"/TIMINGS", junit, "/SHARD", std::to_string(k) + "/2",
                                       "/JUNIT",   part};
    arguments.insert(arguments.end(), kShareFiles.begin(), kShareFiles.end());
    EXPECT_EQ(Run({"part", arguments, 0}).exitCode, 0);
    const std::string text = ReadFile(part);
    merged.push_back(text.substr(text.find("<testsuites")));
  }
  const std::string mergedFile =
      scratch_.Write("merged.xml", "<?xml version=\"1.0\"?>\n<testsuites>\n" + merged[0] +
                                       merged[1] + "</testsuites>\n");
  std::multiset<std::string> tested;
  for (int k = 1; k <= 3; ++k) {
    std::vector<std::string> arguments{"/VERBOSE", "/TIMINGS", mergedFile, "/SHARD",
                                       std::to_string(k) + "/3"};
    arguments.insert(arguments.end(), kShareFiles.begin(), kShareFiles.end());
    const Outcome outcome = Run({"share", arguments, 0});
    EXPECT_EQ(outcome.exitCode, 0);
    for (const std::string& file : FilesTakenUp(outcome.out)) tested.insert(file);
  }
  EXPECT_EQ(tested, std::multiset<std::string>(kShareFiles.begin(), kShareFiles.end()));
}

// The outline of a report (report_outline.py), without what differs from run to run: the date,
// the kernel, the banner's machine name and the time taken. The outline reads the report as
// strict UTF-8.
std::string ReportOutline(const std::string& report, const std::string& scratch) {
  const std::string outline = scratch + "outline.txt";
  if (std::system(
          ("python3 " E2E_SOURCE_DIR "/report_outline.py '" + report + "' > " + outline).c_str()) !=
      0)
    return "report_outline.py failed on " + report;
  std::string text = ReadFile(outline);
  text = std::regex_replace(text, std::regex(R"(Date: \| [0-9/ :-]+ \|)"), "Date: | <date> |");
  text = std::regex_replace(text, std::regex(R"(Operatingsystem: \| Linux \S+ \|)"),
                            "Operatingsystem: | Linux <release> |");
  text = std::regex_replace(text, std::regex(R"(Vorantis 1\.1 \([^)]*\))"),
                            "Vorantis 1.1 (<machine>)");
  text =
      std::regex_replace(text, std::regex(R"(\d+ minutes, \d+ seconds)"), "M minutes, S seconds");
  return Normalized(text, scratch);
}

TEST_F(RunTest, TheReportHoldsTheWholeRun) {
  const std::string report = scratch_.Path() + "report.html";
  Check({"report-run",
         {"/VERBOSE", "/IGNORE", "/REPORT", report, "pass/text.kl", "fail/assert.kl",
          "fail/debug.kl", "warn/options_in_include.kl", "mixed/no_tests.kl"},
         1});
  ExpectMatchesFile(ReportOutline(report, scratch_.Path()), "report-outline");
}

// The outline of a JUnit file (junit_outline.py), which reads it with an XML parser, checks
// the rules of CI systems' readers (any rule broken is a "RULE:" line) and leaves out what
// differs from run to run. With `patterns`, only the tests they select must be in the file.
std::string JunitOutline(const std::string& junit, const std::string& scratch,
                         const std::vector<std::string>& patterns = {}) {
  const std::string outline = scratch + "junit-outline.txt";
  std::string command =
      "python3 " E2E_SOURCE_DIR "/junit_outline.py '" + junit + "' '" + kFixtures + "'";
  for (const std::string& pattern : patterns) command += " '" + pattern + "'";
  command += " > " + outline;
  if (std::system(command.c_str()) != 0) return "junit_outline.py failed on " + junit;
  return Normalized(ReadFile(outline), scratch);
}

// Passes, every failure kind, a failure outside a test, a compile error, a parser error, a
// file without tests, debug output and control characters, each variant a suite.
TEST_F(RunTest, TheJunitFileHoldsTheWholeRun) {
  const std::string junit = scratch_.Path() + "junit.xml";
  Check({"junit-run",
         {"/IGNORE", "/JUNIT", junit, "pass/text.kl", "fail/fail.kl", "fail/assert.kl",
          "fail/onerror.kl", "fail/ends.kl", "fail/debug.kl", "include/uses_broken.kl",
          "mixed/no_tests.kl", "ignore/startup_fails.kl", "escape/controls.kl", "missing.kl"},
         1});
  ExpectMatchesFile(JunitOutline(junit, scratch_.Path()), "junit-outline");
}

// The outline of a Cobertura file (cobertura_outline.py), read with an XML parser, each broken
// rule of its readers a "RULE:" line.
std::string CoberturaOutline(const std::string& xml, const std::string& scratch) {
  const std::string outline = scratch + "cobertura-outline.txt";
  const std::string command =
      "python3 " E2E_SOURCE_DIR "/cobertura_outline.py '" + xml + "' > '" + outline + "'";
  if (std::system(command.c_str()) != 0) return "cobertura_outline.py failed on " + xml;
  return ReadFile(outline);
}

// lcov's own readers take the tracefile without a word of warning, run where its paths are
// relative to. Skipped where lcov is not installed (scripts/setup.sh installs it).
void ExpectLcovAccepts(const std::string& tracefile, const std::string& scratch) {
  if (std::system("command -v lcov >/dev/null && command -v genhtml >/dev/null") != 0) {
    std::cout << "lcov is not installed: the tracefile is not checked with it\n";
    return;
  }
  const std::string messages = scratch + "lcov-messages.txt";
  const std::string command = "cd '" + kFixtures + "' && lcov --summary '" + tracefile + "' > '" +
                              messages + "' 2>&1 && genhtml -q -o '" + scratch + "html' '" +
                              tracefile + "' >> '" + messages + "' 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << ReadFile(messages);
  const std::string said = ReadFile(messages);
  EXPECT_EQ(said.find("WARNING"), std::string::npos) << said;
  EXPECT_NE(said.find("lines......: "), std::string::npos) << said;
}

// The counts of coverage/lib/counter.kli, by hand: counter.kl runs Fails() first (seed 7), in
// both variants, so line 5 (a For head) counts 2 and its body (line 6) 6; line 18 runs only in
// the launches after the failure, which /IGNORE makes; line 12 only in the threaded variant, 14
// only in the plain one; line 22 only when calls_the_rest.kl runs too, on a worker of its own
// (twice: it has the two variants of a file without options).
// The test files' own lines count only with /COVERTESTS, the framework's and the resident's never.
TEST_F(RunTest, CoverageAddsUpTheCountsOfEveryLaunch) {
  const std::string lcov = scratch_.Path() + "coverage.info";
  const std::string xml = scratch_.Path() + "coverage.xml";
  const std::string report = scratch_.Path() + "report.html";
  const std::string counter = "coverage/tests/counter.kl";
  const std::string rest = "coverage/tests/calls_the_rest.kl";
  const Case cases[] = {
      {"coverage-stops-at-failure", {"/COVERAGE", lcov, "/COBERTURA", xml, counter}, 1},
      {"coverage-relaunched",
       {"/IGNORE", "/COVERAGE", lcov, "/COBERTURA", xml, "/REPORT", report, counter},
       1},
      {"coverage-two-workers",
       {"/JOBS", "2", "/IGNORE", "--coverage=" + lcov, "--cobertura", xml, counter, rest},
       1},
      {"coverage-test-files",
       {"/IGNORE", "/COVERTESTS", "/COVERAGE", lcov, "/COBERTURA", xml, rest},
       0},
  };
  for (const Case& c : cases) {
    Check(c);
    ExpectMatchesFile(ReadFile(lcov), c.name + "-lcov");
    ExpectMatchesFile(CoberturaOutline(xml, scratch_.Path()), c.name + "-cobertura");
    ExpectLcovAccepts(lcov, scratch_.Path());
  }
  EXPECT_NE(ReadFile(report).find("<td bgcolor=#F0D30F>85.7 % (6 of 7 lines); never run: 22</td>"),
            std::string::npos);
}

// A compiler whose programs write no counts is warned about, and no coverage file is written;
// a run where no program ran counted no line, which is no warning;
// without coverage asked for, a KORVALANG_COVERAGE of the user's never reaches a test program.
TEST_F(RunTest, CoverageWithoutCountsWarnsAndAUsersVariableNeverLeaks) {
  const std::string lcov = scratch_.Path() + "coverage.info";
  const std::string leaked = scratch_.Path() + "leaked-counts";
  Check({"coverage-no-counts",
         {"/COMPILER", "{standin}", "/COVERAGE", lcov, "mixed/second.kl"},
         0,
         {{"E2E_COMPILER", "program"}, {"STANDIN_SCENARIO", "normal"}}});
  EXPECT_FALSE(std::filesystem::exists(lcov));
  Check({"coverage-nothing-ran", {"/COVERAGE", lcov, "include/uses_broken.kl"}, 1});
  EXPECT_EQ(ReadFile(lcov), "TN:\n");
  Check({"coverage-not-asked", {"pass/text.kl"}, 0, {{"KORVALANG_COVERAGE", leaked.c_str()}}});
  EXPECT_FALSE(std::filesystem::exists(leaked));
}

// A failing start-up, before, after or shut-down procedure is told as what it is and, for a
// before or after procedure, with the test it ran for: on the console, in the report and in the
// JUnit file, where an after procedure's failure is an error of the test it followed and the
// tests a failed start-up left say so.
TEST_F(RunTest, FailuresAroundTestsNameTheirProcedureAndTest) {
  const std::string junit = scratch_.Path() + "junit.xml";
  const std::string report = scratch_.Path() + "report.html";
  Check({"around-tests",
         {"/VERBOSE", "/IGNORE", "/JUNIT", junit, "/REPORT", report, "around/after_fails.kl",
          "around/before_fails.kl", "around/shutdown_fails.kl", "ignore/startup_fails.kl"},
         1});
  ExpectMatchesFile(JunitOutline(junit, scratch_.Path()), "around-tests-junit-outline");
  ExpectMatchesFile(ReportOutline(report, scratch_.Path()), "around-tests-report-outline");
}

// Without /IGNORE the run stops at the first failure; the tests it left are skipped, and the
// files it never reached are not in the file.
TEST_F(RunTest, TheJunitFileSaysWhyTestsDidNotRun) {
  const std::string junit = scratch_.Path() + "junit.xml";
  Check(
      {"junit-stopped", {"-x", junit, "pass/arithmetic.kl", "ignore/five.kl", "pass/text.kl"}, 1});
  ExpectMatchesFile(JunitOutline(junit, scratch_.Path()), "junit-stopped-outline");
}

// A JUnit file cut short is no JUnit file: it is told like a report that cannot be written.
TEST_F(RunTest, AJunitFileThatCannotBeWrittenCompletelyIsTold) {
  Check({"junit-cut-short", {"/VERBOSE", "--junit", "/dev/full", "pass/text.kl"}, 0});
}

// The examples a new user runs first: the passing ones pass, and the failing ones print what
// the README shows.
TEST_F(RunTest, Examples) {
  Check({"examples",
         {"/VERBOSE", "examples/00_first_test.kl", "examples/01_assertions.kl",
          "examples/02_strings.kl", "examples/03_fixtures.kl", "examples/04_debug_output.kl",
          "examples/05_options.kl"},
         0,
         {},
         kTop});
  std::vector<std::string> failing{"/IGNORE"};
  for (const char* name : {"assert", "assert_string", "assert_values", "compile_error",
                           "ends_early", "fail", "fixture", "no_tests", "runtime_error"})
    failing.push_back("examples/failing/" + std::string(name) + ".kl");
  Check({"examples-failing", failing, 1, {}, kTop});
  // The README shows that run as it prints.
  std::string readme = ReadFile(kTop + "README.md");
  readme = Normalized(std::regex_replace(readme, std::regex("/path/to/vorantis/"), "<top>/"),
                      scratch_.Path());
  EXPECT_NE(readme.find("```\n" + ReadFile(kExpected + "examples-failing.txt") + "```\n"),
            std::string::npos);
  // Its section on writing tests shows a first test file, which passes.
  EXPECT_NE(readme.find("```\n" + ReadFile(kTop + "examples/00_first_test.kl") + "```\n"),
            std::string::npos);
  Check({"examples-first-test", {"/VERBOSE", "examples/00_first_test.kl"}, 0, {}, kTop});
}

TEST_F(RunTest, TheDebugCopyHoldsTheLastGeneratedProgramWithTests) {
  const std::string copy = scratch_.Path() + "debug.kl";
  Check({"debug-copy",
         {"/DEBUG", copy, "pass/arithmetic.kl", "pass/text.kl", "mixed/no_tests.kl"},
         0});
  const std::string generated = ReadFile(copy);
  EXPECT_TRUE(
      generated.starts_with("\xEF\xBB\xBF\r\n; Vorantis framework - autogenerated file\r\n"));
  EXPECT_NE(generated.find("XIncludeFile \"" + kFixtures + "pass/text.kl\"\r\n"),
            std::string::npos);
}

// A link left at the copy's name is replaced: the file it points to is not overwritten.
TEST_F(RunTest, TheDebugCopyReplacesALinkInsteadOfWritingThroughIt) {
  const std::string copy = scratch_.Path() + "debug.kl";
  const std::string target = scratch_.Path() + "precious.txt";
  std::ofstream(target, std::ios::binary) << "keep";
  std::filesystem::create_symlink(target, copy);
  Check({"debug-copy",
         {"/DEBUG", copy, "pass/arithmetic.kl", "pass/text.kl", "mixed/no_tests.kl"},
         0});
  EXPECT_TRUE(ReadFile(target) == "keep") << "the file behind the link was overwritten";
  EXPECT_FALSE(std::filesystem::is_symlink(copy));
  EXPECT_TRUE(
      ReadFile(copy).starts_with("\xEF\xBB\xBF\r\n; Vorantis framework - autogenerated file\r\n"));
}

// Output piped into a reader that has gone (`vorantis ... | head -1`) ends no run half-way:
// the tests still run, the exit code still tells, and no temporary file is left.
// A directory at the copy's name is no old copy: it stays, and the run goes on without a copy,
// which it says.
TEST_F(RunTest, TheDebugCopyLeavesADirectoryOfThatNameAlone) {
  const std::string directory = scratch_.Path() + "debug.kl";
  std::filesystem::create_directory(directory);
  Check({"debug-copy-over-directory",
         {"/DEBUG", directory, "pass/arithmetic.kl", "pass/text.kl", "mixed/no_tests.kl"},
         0});
  EXPECT_TRUE(std::filesystem::is_directory(directory));
}

TEST_F(RunTest, AConsoleWhoseReaderHasGoneDoesNotEndTheRun) {
  const std::string command =
      "cd " E2E_SOURCE_DIR "/fixtures && KORVALANG_HOME=" KORVALANG_HOME " VORANTIS_CACHE_DIR=" +
      cache_ + " TMPDIR=" + temporary_.Path() +
      // A pipe whose reader has already gone by the time vorantis starts.
      " bash -c 'exec 3> >(true); sleep 0.2; exec \"$0\" \"$@\" >&3' " VORANTIS_BINARY
      " /VERBOSE /IGNORE ";
  struct Case {
    std::string files;
    int exitCode;
  } cases[] = {{"pass/arithmetic.kl pass/text.kl", 0}, {"fail/assert.kl pass/text.kl", 1}};
  for (const Case& c : cases) {
    const int status = std::system((command + c.files).c_str());
    ASSERT_TRUE(WIFEXITED(status)) << c.files;
    EXPECT_EQ(WEXITSTATUS(status), c.exitCode) << c.files;
    EXPECT_TRUE(std::filesystem::is_empty(temporary_.Path()))
        << c.files << ": temporary files left";
  }
}

// The names of the tests as a verbose run started them, in that order.
std::vector<std::string> TestOrder(const std::string& out) {
  static const std::regex kTestStart(R"(^  Test \d+ of \d+: (\w+)\(\)$)");
  std::vector<std::string> order;
  std::istringstream lines(out);
  std::smatch match;
  for (std::string line; std::getline(lines, line);)
    if (std::regex_match(line, match, kTestStart)) order.push_back(match[1]);
  return order;
}

// Every test program of a run shuffles with the run's seed: the seed given, else the one of the
// environment (7 here). Seeds 11 and 12 give two different orders of this file.
TEST_F(RunTest, TheSeedRepeatsTheOrderOfTheTests) {
  auto order = [&](std::vector<std::string> arguments, EnvironmentChanges environment = {}) {
    arguments.insert(arguments.begin(), "/VERBOSE");
    arguments.push_back("order/ten.kl");
    const Outcome outcome = Run({"order", arguments, 0, environment});
    EXPECT_EQ(outcome.err, "");
    return TestOrder(outcome.out);
  };
  const std::vector<std::string> eleven = order({"/SEED", "11"});
  ASSERT_EQ(eleven.size(), 10u);
  EXPECT_EQ(order({"-s", "11"}), eleven);
  EXPECT_EQ(order({}, {{"KORVALANG_SEED", "11"}}), eleven);
  EXPECT_NE(order({"--seed", "12"}), eleven);
  EXPECT_EQ(order({}), order({"/SEED", "7"}));
  // A test that fails second: the relaunched program goes on in the same order, and the run
  // ends naming its seed.
  Check({"seed-relaunch",
         {"/VERBOSE", "/IGNORE", "/SEED", "11", "order/ten.kl"},
         1,
         {{"ORDER_FAIL", eleven[1].c_str()}}});
  const std::string relaunched = ReadFile(kExpected + "seed-relaunch.txt");
  EXPECT_EQ(TestOrder(relaunched), eleven);
}

// Only the tests that match run, counted alone; a file without any is left out of the run.
TEST_F(RunTest, TestSelectionRunsOnlyTheMatchingTests) {
  const std::vector<std::string> files{"order/ten.kl", "pass/text.kl", "mixed/no_tests.kl"};
  auto with = [&](std::vector<std::string> options) {
    options.insert(options.begin(), "/VERBOSE");
    options.insert(options.end(), files.begin(), files.end());
    return options;
  };
  const std::string junit = scratch_.Path() + "junit.xml";
  const Case cases[] = {
      {"test-one-name", with({"/TEST", "golf"}), 0},
      {"test-pattern", with({"-k", "?o*()"}), 0},
      {"test-two-options", with({"--test", "Alpha", "/test", "Join*", "/JUNIT", junit}), 0},
      {"test-no-match", with({"/TEST", "Zulu*"}), 1},
  };
  for (const Case& c : cases) Check(c);
  // The JUnit file holds the selected tests alone, of the two-option run before.
  ExpectMatchesFile(JunitOutline(junit, scratch_.Path(), {"Alpha", "Join*"}),
                    "test-two-options-junit");
}

// Excluded tests are the reverse of the selected ones, after them; a file left without tests is
// left out of the run.
TEST_F(RunTest, ExcludedTestsDoNotRun) {
  const Case cases[] = {
      {"exclude-names",
       {"/VERBOSE", "/EXCLUDE", "Adds*", "--exclude=j*()", "-e", "?o*", "pass", "order/ten.kl"},
       0},
      {"exclude-after-test", {"/TEST", "*a*", "/EXCLUDE", "*e*", "order/ten.kl", "pass"}, 0},
      {"exclude-everything", {"/VERBOSE", "-e", "*", "pass"}, 1},
  };
  for (const Case& c : cases) Check(c);
}

// The list is what a run would take up after /TEST, /EXCLUDE and /SHARD, and nothing is
// compiled: no compiler is found in these runs.
TEST_F(RunTest, TheListNamesTheSelectedTestsAndRunsNothing) {
  const EnvironmentChanges noCompiler{{"KORVALANG_HOME", nullptr}, {"PATH", "/nonexistent"}};
  const std::string report = scratch_.Path() + "report.html";
  const Case cases[] = {
      {"list-all", {"/LIST", "/REPORT", report, "pass", "mixed"}, 0, noCompiler},
      {"list-selected",
       {"--list", "--test=*e*", "-e", "*i*", "/SHARD", "2/2", "order/ten.kl", "pass/text.kl",
        "mixed/second.kl"},
       0,
       noCompiler},
      {"list-nothing-selected", {"-l", "--exclude", "*", "pass"}, 1, noCompiler},
      {"list-without-tests", {"-l", "mixed/no_tests.kl"}, 1, noCompiler},
      {"list-empty-share", {"-l", "--shard=3/3", "pass"}, 1, noCompiler},
      // A file that a run could not read fails the list, which still names the others.
      {"list-unreadable", {"/LIST", "missing.kl", "pass/text.kl"}, 1, noCompiler},
  };
  for (const Case& c : cases) Check(c);
  EXPECT_FALSE(std::filesystem::exists(report)) << "a list writes no report";
  // With /FAILED and nothing recorded, the list says that it takes every test, as a run does.
  const std::string cache = scratch_.Path() + "empty-cache/";
  Check({"list-failed-none-recorded",
         {"/LIST", "/FAILED", "pass/text.kl"},
         0,
         {{"KORVALANG_HOME", nullptr},
          {"PATH", "/nonexistent"},
          {"VORANTIS_CACHE_DIR", cache.c_str()}}});
}

// With /JSON the list is in the stream too, one event per test, in the console's order, and the
// stream begins and ends as every stream does.
TEST_F(RunTest, AListWithJsonPutsTheListInTheStream) {
  const EnvironmentChanges noCompiler{{"KORVALANG_HOME", nullptr}, {"PATH", "/nonexistent"}};
  const Outcome outcome = Run({"", {"/LIST", "/JSON", "-", "--test=*e*", "pass"}, 0, noCompiler});
  EXPECT_EQ(outcome.exitCode, 0);
  std::istringstream console(outcome.err), stream(outcome.out);
  std::string header, line;
  std::getline(stream, header);
  EXPECT_EQ(header.rfind(R"({"type":"stream","schema":1,)", 0), 0u) << header;
  for (std::string listed; std::getline(console, listed);) {
    const std::size_t colon = listed.find(": ");
    ASSERT_NE(colon, std::string::npos) << listed;
    std::getline(stream, line);
    EXPECT_EQ(line, R"({"type":"test_listed","file":")" + listed.substr(0, colon) +
                        R"(","test":")" + listed.substr(colon + 2) + R"("})");
  }
  std::getline(stream, line);
  EXPECT_EQ(line, R"({"type":"stream_ended"})");
  EXPECT_NE(outcome.err, "") << "the list is on the console as well";
  EXPECT_FALSE(std::getline(stream, line)) << line;
}

// Long options take "name=value", a mistyped option runs nothing, "--" ends the options, a
// directory stands for its sources below it and "**" for any number of directories.
TEST_F(RunTest, TheCommandLineTakesTheUsualForms) {
  const std::string junit = scratch_.Path() + "forms.xml";
  const std::string suite = scratch_.Path() + "suite/";
  std::filesystem::create_directories(suite + "a/b");
  std::filesystem::copy_file(kFixtures + "pass/text.kl", suite + "z.kl");
  std::filesystem::copy_file(kFixtures + "pass/arithmetic.kl", suite + "a/arithmetic.kl");
  std::filesystem::copy_file(kFixtures + "pass/text.kl", suite + "a/b/text.kl");
  std::filesystem::copy_file(kFixtures + "pass/text.kl", suite + "a/notes.txt");
  Check({"usual-forms",
         {"--junit=" + junit, "--jobs=2", "/VERBOSE", "--", "suite", "**/b/*.kl"},
         0,
         {},
         scratch_.Path()});
  EXPECT_TRUE(std::filesystem::exists(junit));
  Check({"unknown-option", {"--junit=" + junit + "x", "/IGNORE", "--verbos", "pass"}, 1});
  EXPECT_FALSE(std::filesystem::exists(junit + "x"));
  Check({"no-file-matches", {"/VERBOSE", "nothing/*/*.kl", "**/*.none"}, 1});
  // A file whose name starts with "-" stays a file, also before "--".
  std::filesystem::copy_file(kFixtures + "pass/text.kl", scratch_.Path() + "-text.kl");
  Check({"option-like-file", {"/VERBOSE", "-text.kl"}, 0, {}, scratch_.Path()});
}

// The SGR codes of a run as text that an expected file shows.
std::string CodesShown(std::string text) {
  return std::regex_replace(text, std::regex("\x1B"), "<ESC>");
}

std::string WithoutCodes(std::string text) {
  return std::regex_replace(text, std::regex("\x1B\\[[0-9;]*m"), "");
}

// Colour only on a terminal, and there not when NO_COLOR is set, whatever its value; the text
// between the codes is the text of a run into a pipe.
TEST_F(RunTest, ATerminalShowsTheLinesInColour) {
  const std::vector<std::string> arguments = {"/VERBOSE",          "/IGNORE",
                                              "fail/debug.kl",     "pass/text.kl",
                                              "mixed/no_tests.kl", "warn/options_in_include.kl"};
  auto run = [&](StandardStreams streams, const char* noColour) {
    const Outcome outcome =
        Run({"colour", arguments, 1, {{"NO_COLOR", noColour}}, kFixtures, streams});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.err, "");
    return Normalized(outcome.out, scratch_.Path());
  };
  const std::string piped = run(StandardStreams::Captured, nullptr);
  EXPECT_EQ(piped.find('\x1B'), std::string::npos);
  const std::string coloured = run(StandardStreams::Terminal, nullptr);
  ExpectMatchesFile(CodesShown(coloured), "colour-terminal");
  EXPECT_EQ(WithoutCodes(coloured), piped);
  EXPECT_EQ(run(StandardStreams::Terminal, "1"), piped);
  EXPECT_EQ(run(StandardStreams::Terminal, ""), piped);
}

// /COLOR always and never decide alone; auto is the terminal's rule, which the environment
// turns: NO_COLOR (set to something) off, over FORCE_COLOR and CLICOLOR_FORCE (not "0"), which
// turn it on, over a dumb terminal, which turns it off. Coloured or not, the text is the same.
TEST_F(RunTest, ColourIsChosenOnTheCommandLineOrByTheEnvironment) {
  const StandardStreams pipe = StandardStreams::Captured, terminal = StandardStreams::Terminal;
  struct ColourCase {
    std::vector<std::string> options;
    StandardStreams streams;
    EnvironmentChanges environment;
    bool coloured;
  } cases[] = {
      {{}, pipe, {}, false},
      {{}, terminal, {}, true},
      {{}, pipe, {{"FORCE_COLOR", "1"}}, true},
      {{}, pipe, {{"FORCE_COLOR", ""}}, false},
      {{}, pipe, {{"CLICOLOR_FORCE", "1"}}, true},
      {{}, pipe, {{"CLICOLOR_FORCE", "0"}}, false},
      {{}, pipe, {{"FORCE_COLOR", "1"}, {"NO_COLOR", "1"}}, false},
      {{}, pipe, {{"CLICOLOR_FORCE", "1"}, {"NO_COLOR", "1"}}, false},
      {{}, pipe, {{"FORCE_COLOR", "1"}, {"NO_COLOR", ""}}, true},
      {{}, terminal, {{"TERM", "dumb"}}, false},
      {{}, terminal, {{"TERM", "xterm-256color"}}, true},
      {{}, terminal, {{"TERM", "dumb"}, {"FORCE_COLOR", "1"}}, true},
      {{"/COLOR", "auto"}, terminal, {{"NO_COLOR", "1"}}, false},
      {{"/color", "never"}, terminal, {}, false},
      {{"--color", "never"}, pipe, {{"FORCE_COLOR", "1"}}, false},
      {{"--color", "always"}, pipe, {}, true},
      {{"/COLOR", "ALWAYS"}, pipe, {{"NO_COLOR", "1"}, {"TERM", "dumb"}}, true},
  };
  std::string plain;
  for (const ColourCase& c : cases) {
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), {"/VERBOSE", "pass/text.kl"});
    const Outcome outcome = Run({"colour", arguments, 0, c.environment, kFixtures, c.streams});
    std::string trace = c.streams == terminal ? "terminal" : "pipe";
    for (const std::string& option : c.options) trace += " " + option;
    for (const auto& [name, value] : c.environment) trace += " " + name + "=" + value;
    SCOPED_TRACE(trace);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.err, "");
    const std::string out = Normalized(outcome.out, scratch_.Path());
    EXPECT_EQ(out.find("\x1B[") != std::string::npos, c.coloured) << out;
    if (plain.empty()) plain = out;
    EXPECT_EQ(WithoutCodes(out), plain);
  }
}

// /DURATIONS n lists the n slowest tests after the statistics, and the report every test's time.
// The tests of speeds.kl take about 0, 2 and 5 seconds: seconds apart, their order is sure; the
// times themselves are not compared. The file is tested twice at once: a file whose events are
// passed on after it has ended keeps the times it took.
TEST_F(RunTest, DurationsListTheSlowestTests) {
  const std::string report = scratch_.Path() + "report.html";
  const Outcome outcome = Run({"durations",
                               {"/DURATIONS", "4", "/REPORT", report, "/JOBS", "2",
                                "durations/speeds.kl", "durations/speeds.kl", "pass/text.kl"},
                               0});
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(outcome.err, "");
  const std::regex milliseconds(R"(( +)\d+ ms  )");
  ExpectMatchesFile(
      std::regex_replace(Normalized(outcome.out, scratch_.Path()), milliseconds, "  N ms  "),
      "durations");
  ExpectMatchesFile(
      std::regex_replace(ReportOutline(report, scratch_.Path()), milliseconds, "  N ms  "),
      "durations-report-outline");
}

// A test that skips itself has run for a time too, and is listed with the others.
TEST_F(RunTest, DurationsListSkippedTests) {
  const Outcome outcome = Run({"durations-skip", {"/DURATIONS", "0", "skip/skips.kl"}, 0});
  EXPECT_EQ(outcome.exitCode, 0);
  const std::string out = Normalized(outcome.out, scratch_.Path());
  EXPECT_NE(out.find("Test times, slowest first (6 of 6 tests):"), std::string::npos) << out;
  for (const char* variant : {"(no parameters)", "/UNICODE"})
    EXPECT_NE(out.find(std::string(" ms  NeedsANetwork() in skip/skips.kl [") + variant + "]"),
              std::string::npos)
        << out;
}

TEST_F(RunTest, AReportThatCannotBeWrittenIsTold) {
  Check({"report-not-written",
         {"/REPORT", scratch_.Path() + "missing/report.html", "pass/text.kl"},
         0});
}

// Started with standard input and output closed (as from some service managers), the pipes
// Vorantis makes must not take those numbers: a child's standard streams would overwrite them
// and the test program's results would be lost.
TEST_F(RunTest, ResultsArriveWhenStartedWithoutStandardStreams) {
  const Outcome outcome =
      Run({"closed-streams", {"pass/arithmetic.kl"}, 0, {}, kFixtures, StandardStreams::Closed});
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(outcome.err, "");
}

// Started with one of its standard streams closed, Vorantis opens /dev/null there first: no
// pipe, lock or file of the run takes the number, where a test program would find it as a
// standard stream or Vorantis would print into it. The test program checks its own streams and
// Vorantis's (descriptors/own_descriptors.kl).
TEST_F(RunTest, AClosedStandardStreamIsTakenByNothingOfTheRun) {
  for (const char* closing : {"<&-", ">&-", "2>&-", "<&- >&- 2>&-"}) {
    SCOPED_TRACE(closing);
    const Outcome outcome =
        RunShell(std::string("\"$VORANTIS\" /JOBS 2 descriptors/own_descriptors.kl "
                             "pass/text.kl ") +
                     closing + "\n",
                 kFixtures);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.out;
  }
}

// Whatever a worker opens while another starts a test program (a lock, a file it reads, a pipe
// of its own programs), and whatever Vorantis itself inherited, the program does not inherit:
// over many launches at once, each finds open only its standard streams and its result pipe.
TEST_F(RunTest, TestProgramsInheritOnlyTheirStreamsAndThePipe) {
  const std::string source = ReadFile(kFixtures + "descriptors/own_descriptors.kl");
  std::vector<std::string> arguments{"/JOBS", "2", "/IGNORE", "/DEBUG",
                                     scratch_.Path() + "generated.kl"};
  for (int file = 0; file < 20; ++file)
    arguments.push_back(scratch_.Write("descriptors" + std::to_string(file) + ".kl", source));
  const Outcome outcome = Run({"descriptors", arguments, 0, {}, scratch_.Path()});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.out;
  EXPECT_EQ(outcome.err, "");
}

// /DEBUG, /REPORT and the other outputs replace the file at their name, but never a test source:
// not an input file (by its name or, through a link, by identity), and not a source that a shell
// pattern handed to the option (`/DEBUG tests/*.kl`). Nothing runs and nothing is overwritten.
TEST_F(RunTest, OutputsNeverReplaceTestSources) {
  const std::string source = ReadFile(kFixtures + "pass/text.kl");
  const std::string tests = scratch_.MakeDirectory("tests");
  scratch_.Write("tests/a.kl", source);
  scratch_.Write("tests/b.kl", source);
  std::filesystem::create_symlink(tests + "a.kl", tests + "link.kl");
  const std::string here = scratch_.Path();
  const Case cases[] = {
      {"debug-over-test-source", {"/DEBUG", "tests/a.kl", "tests/b.kl"}, 1, {}, here},
      {"report-over-input", {"/REPORT", "tests/b.kl", "tests/a.kl", "tests/b.kl"}, 1, {}, here},
      {"debug-over-linked-input", {"/DEBUG", "tests/link.kl", "tests/a.kl"}, 1, {}, here},
      {"junit-over-input", {"/JUNIT", "tests/a.kl", "tests/b.kl"}, 1, {}, here},
      {"coverage-over-input", {"/COVERAGE", "tests/a.kl", "tests/b.kl"}, 1, {}, here},
      {"cobertura-over-input", {"/COBERTURA", "tests/a.kl", "tests/b.kl"}, 1, {}, here},
  };
  for (const Case& c : cases) Check(c);
  EXPECT_EQ(ReadFile(tests + "a.kl"), source);
  EXPECT_EQ(ReadFile(tests + "b.kl"), source);
  EXPECT_TRUE(std::filesystem::is_symlink(tests + "link.kl"));
}

// A report cut short is no report: it is told like one that cannot be created.
TEST_F(RunTest, AReportThatCannotBeWrittenCompletelyIsTold) {
  Check({"report-cut-short", {"/VERBOSE", "/REPORT", "/dev/full", "pass/text.kl"}, 0});
}

// `find . -name '*.kl' | vorantis /FILES /dev/stdin` and `/FILES <(...)`.
TEST_F(RunTest, AListFileMayBeAPipe) {
  for (const char* script :
       {"printf 'pass/text.kl\\n; a comment\\n' | \"$VORANTIS\" /VERBOSE /FILES /dev/stdin\n",
        "\"$VORANTIS\" /VERBOSE /FILES <(printf 'pass/text.kl\\n')\n"})
    CheckShell("list-from-pipe", script, 0, kFixtures);
}

// The generated program names the test file in a string constant of an include statement, which
// can hold neither a double quote nor a line break: such a file is refused by name, never left to
// fail as a compile error in a line of the generated program.
TEST_F(RunTest, APathNoIncludeCanNameIsAParserError) {
  const std::string source = ReadFile(kFixtures + "pass/text.kl");
  scratch_.Write("say \"hi\".kl", source);
  scratch_.Write("two\nlines.kl", source);
  scratch_.Write("plain.kl", source);
  Check({"unnamable-paths",
         {"/IGNORE", "say \"hi\".kl", "two\nlines.kl", "plain.kl"},
         1,
         {},
         scratch_.Path()});
}

// "pass//../pass//text.kl" is pass/text.kl: the parent step leaves "pass", not the gap between
// two separators.
TEST_F(RunTest, EmptyPathComponentsAreRemoved) {
  Check({"doubled-separators", {"/VERBOSE", "pass//../pass//text.kl"}, 0});
}

// Text from test programs reaches the console with its control characters shown, not obeyed;
// the report names the include in which a failure happened beside its line.
TEST_F(RunTest, TextFromTestProgramsIsShownAsItIs) {
  const std::string report = scratch_.Path() + "report.html";
  Check({"program-texts",
         {"/VERBOSE", "/IGNORE", "/REPORT", report, "escape/controls.kl",
          "include/fails_in_include.kl"},
         1});
  ExpectMatchesFile(ReportOutline(report, scratch_.Path()), "program-texts-outline");
  // The outline shows control characters visibly whatever the report holds: the report itself
  // holds them written out, as the console writes them, and none raw.
  const std::string html = ReadFile(report);
  EXPECT_NE(html.find("retitled\\x1B]0;pwned\\x07"), std::string::npos) << html;
  for (char c = 0; c < 0x20; ++c) {
    if (c == '\t' || c == '\n' || c == '\r') continue;
    EXPECT_EQ(html.find(c), std::string::npos) << "raw control character " << int(c);
  }
}

// What a test program writes to its standard output and standard error goes to the test that
// was running, in the order written: under its failure record, in its JUnit system-out and in the
// report's table of the failure, at most its last 100 lines. A passing test's output, and what
// ran around the tests, only with /VERBOSE, where it was written; what a failing start-up
// procedure wrote goes to its failure.
TEST_F(RunTest, WhatATestPrintsGoesToThatTest) {
  const std::string junit = scratch_.Path() + "junit.xml";
  const std::string report = scratch_.Path() + "report.html";
  Check({"output",
         {"/IGNORE", "/JUNIT", junit, "/REPORT", report, "output/several.kl",
          "output/fails_in_startup.kl", "output/floods.kl"},
         1});
  ExpectMatchesFile(JunitOutline(junit, scratch_.Path()), "output-junit-outline");
  ExpectMatchesFile(ReportOutline(report, scratch_.Path()), "output-report-outline");
  Check({"output-verbose", {"/VERBOSE", "/IGNORE", "/JUNIT", junit, "output/several.kl"}, 1});
  ExpectMatchesFile(JunitOutline(junit, scratch_.Path()), "output-verbose-junit-outline");
}

// A test that writes without end never holds the run up: the time limit ends it, and Vorantis
// keeps only the end of what it wrote, so that its memory stays within its bound however much
// that was. The kept lines follow each other and the note counts the lines before them.
TEST_F(RunTest, AnEndlessWriterIsEndedByTheTimeLimitWithinBoundedMemory) {
  const Outcome outcome = RunShell(
      "python3 -c 'import resource, subprocess, sys\n"
      "print(\"exit\", subprocess.run(sys.argv[1:]).returncode)\n"
      "print(\"maxrss\", resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)' "
      "\"$VORANTIS\" /TIMEOUT 3 output/endless.kl\n",
      kFixtures);
  std::smatch match;
  ASSERT_TRUE(
      std::regex_search(outcome.out, match,
                        std::regex(R"(  Time limit exceeded!\n  Output:\n    \[(\d+) earlier )"
                                   R"(lines \((\d+) bytes\) cut; the last 100 lines, 64 KB )"
                                   R"(at most, are kept\]\n((?:    .*\n){100})\n?Stats: )")))
      << outcome.out.substr(0, 4000);
  const long cutLines = std::stol(match[1]);
  [[maybe_unused]] const std::string cutBytes = match[2];
  std::istringstream kept(match[3].str());
  long expected = cutLines + 1;
  for (std::string line; std::getline(kept, line); ++expected) {
    // The program was killed at any point: its last line may be cut short.
    if (expected == cutLines + 100) {
      EXPECT_TRUE(("    line " + std::to_string(expected)).starts_with(line)) << line;
    } else {
      EXPECT_EQ(line, "    line " + std::to_string(expected));
    }
  }
  EXPECT_NE(outcome.out.find("\nexit 1\n"), std::string::npos);
  ASSERT_TRUE(std::regex_search(outcome.out, match, std::regex(R"(maxrss (\d+))")));
#ifndef __SANITIZE_ADDRESS__
  // Under the sanitizers every process starts larger and the program writes far less in the
  // time, so the bound says nothing there.
  EXPECT_LT(std::stol(match[1]), 64 * 1024) << "kilobytes, with " << cutBytes << " bytes cut";
#endif
}

// A runtime error and a failed assertion in a library that the test file includes: the console
// names both files, as the report does under the test file's heading.
TEST_F(RunTest, AFailureInALibraryNamesTheTestFileToo) {
  const std::string report = scratch_.Path() + "report.html";
  Check({"library-failures", {"/IGNORE", "/REPORT", report, "library/tests/stack_rpn.kl"}, 1});
  ExpectMatchesFile(ReportOutline(report, scratch_.Path()), "library-failures-outline");
}

// The console shows all of a test's debug output as it comes; the report and the JUnit file
// keep 1 MiB of it per test and say how much they cut.
TEST_F(RunTest, TheReportAndJunitFileKeepABoundedAmountOfDebugOutput) {
  const std::string report = scratch_.Path() + "report.html";
  const std::string junit = scratch_.Path() + "junit.xml";
  const Outcome outcome =
      Run({"floods", {"/VERBOSE", "/REPORT", report, "/JUNIT", junit, "debug/floods.kl"}, 0});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  const std::string spaces(100000, ' ');
  std::size_t shown = 0;
  for (std::size_t at = 0; (at = outcome.out.find(spaces, at)) != std::string::npos; ++shown)
    at += spaces.size();
  EXPECT_EQ(shown, 50u) << "25 messages in each of two variants";
  const std::string note = "[1451424 bytes of debug output cut; 1 MiB is kept per test]";
  for (const std::string& file : {report, junit}) {
    const std::string text = ReadFile(file);
    EXPECT_LT(text.size(), 2u * 1024 * 1024 + 100000) << file;
    std::size_t notes = 0;
    for (std::size_t at = 0; (at = text.find(note, at)) != std::string::npos; ++notes) ++at;
    EXPECT_EQ(notes, 2u) << file << ": one for each variant";
  }
}

// The report is UTF-8 even where a file name is not.
TEST_F(RunTest, TheReportIsUtf8WhateverTheFileNames) {
  scratch_.Write("bad\xFF.kl", ReadFile(kFixtures + "fail/assert.kl"));
  const std::string report = scratch_.Path() + "report.html";
  const Outcome outcome =
      Run({"invalid-utf8", {"/REPORT", report, "bad\xFF.kl"}, 1, {}, scratch_.Path()});
  EXPECT_EQ(outcome.exitCode, 1);
  const std::string outline = ReportOutline(report, scratch_.Path());
  EXPECT_NE(outline.find("\n  bad\xEF\xBF\xBD.kl\n"), std::string::npos) << outline;
}

// The scanner follows includes as deep as the compiler does and no deeper, holds no file open
// per level (the run has only 40 descriptors here), and stops includes that multiply (ten per
// file over five levels would be 111110 files to read).
TEST_F(RunTest, IncludesAreBoundedLikeTheCompilers) {
  const std::string test = "ProcedureUnit InTest()\n  Assert(#True)\nEndProcedure\n";
  auto chain = [&](const std::string& directory, int includes) {
    scratch_.Write(directory + "/test.kl", "XIncludeFile \"c1.kli\"\n" + test);
    for (int k = 1; k <= includes; ++k) {
      const std::string next = "XIncludeFile \"c" + std::to_string(k + 1) + ".kli\"\n";
      scratch_.Write(directory + "/c" + std::to_string(k) + ".kli",
                     (k < includes ? next : "") + "ProcedureUnit InC" + std::to_string(k) +
                         "()\n  Assert(#True)\nEndProcedure\n");
    }
  };
  chain("deep", 63);    // 64 files: as deep as the compiler goes
  chain("deeper", 64);  // one more
  for (int level = 1; level <= 5; ++level) {
    std::string text;
    for (int i = 0; i < 10; ++i) text += "IncludeFile \"l" + std::to_string(level + 1) + ".kli\"\n";
    scratch_.Write("fan/l" + std::to_string(level) + ".kli", text);
  }
  scratch_.Write("fan/l6.kli", "Assert(#True)\n");
  scratch_.Write("fan/test.kl", "IncludeFile \"l1.kli\"\n");
  scratch_.Write("fan/other.kl", test);
  CheckShell("include-chain", "ulimit -n 40\n\"$VORANTIS\" deep/test.kl\n", 0, scratch_.Path());
  Check({"include-chain-too-deep", {"deeper/test.kl"}, 1, {}, scratch_.Path()});
  Check({"include-fan-out", {"fan/test.kl", "fan/other.kl"}, 0, {}, scratch_.Path()});
}

// What cannot be written is told: a generated program cut short (a full disk; here the file-size
// limit, with SIGXFSZ ignored so that the write fails with EFBIG) is neither compiled nor run,
// and a debug copy that cannot be made is said so, once for the run.
TEST_F(RunTest, WhatCannotBeWrittenIsTold) {
  CheckShell("program-not-written",
             "trap '' XFSZ\nulimit -f 4\n\"$VORANTIS\" /VERBOSE pass/text.kl\n", 1, kFixtures);
  Check({"debug-copy-not-written",
         {"/DEBUG", scratch_.Path() + "missing/copy.kl", "pass/text.kl", "pass/arithmetic.kl"},
         0});
}

// Runs sharing one temporary directory (two CI jobs, two terminals) never touch each other's
// files: each reports exactly what it reports alone, and nothing is left behind.
TEST_F(RunTest, RunsAtOnceWithOneTemporaryDirectoryKeepToTheirOwnFiles) {
  const std::string files[] = {"pass/arithmetic.kl", "pass/text.kl", "variants/threads.kl",
                               "ignore/five.kl", "fail/assert.kl"};
  std::vector<Outcome> alone;
  for (const std::string& file : files)
    alone.push_back(RunVorantis({"/VERBOSE", file}, kFixtures, Environment()));
  for (int round = 0; round < 2; ++round) {
    std::vector<Started> runs;
    for (const std::string& file : files)
      runs.push_back(StartVorantis({"/VERBOSE", file}, kFixtures, Environment()));
    for (std::size_t i = 0; i < runs.size(); ++i) {
      const Outcome together = FinishVorantis(runs[i]);
      EXPECT_EQ(together.exitCode, alone[i].exitCode) << files[i];
      EXPECT_EQ(Normalized(together.out, scratch_.Path()),
                Normalized(alone[i].out, scratch_.Path()))
          << files[i];
    }
    EXPECT_TRUE(std::filesystem::is_empty(temporary_.Path())) << "temporary files left";
  }
}

// Ends whatever a failed check left running in `groups`, which must not be this test's own
// group: children that do not lead groups of their own are in it.
void KillWhatIsLeft(const std::vector<pid_t>& groups) {
  for (pid_t group : groups)
    if (group != ::getpgrp()) ::kill(-group, SIGKILL);
}

// A run that is told to stop while a test runs ends at once: the compiler and the test
// program go with everything in their process groups, the temporary files go, the exit code
// tells the signal, and the console says that the run was aborted and which test was running.
TEST_F(RunTest, ATerminationSignalEndsTheRunAndAllItStarted) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    Started run = StartVorantis({"/VERBOSE", "slow/waits.kl"}, kFixtures, Environment());
    ASSERT_TRUE(WaitForOutput(run, "  Test 1 of 1: Waits()\n")) << run.outSoFar;
    const std::vector<pid_t> groups = ChildGroups(run.pid);
    EXPECT_EQ(groups.size(), 2u) << "the compiler and the test program";
    ::kill(run.pid, signal);
    const Outcome outcome = FinishVorantis(run);
    EXPECT_EQ(outcome.exitCode, 128 + signal);
    EXPECT_EQ(outcome.err, "");
    ExpectMatchesFile(Normalized(outcome.out, scratch_.Path()), "signal-during-test");

    EXPECT_EQ(LiveMembers(groups), std::vector<pid_t>{}) << "processes left";
    EXPECT_TRUE(std::filesystem::is_empty(temporary_.Path())) << "temporary files left";
    KillWhatIsLeft(groups);
  }
}

// On a terminal the statistics of an aborted run are not green, even when nothing failed.
TEST_F(RunTest, TheStatisticsOfAnAbortedRunAreNeverGreen) {
  Started run = StartVorantis({"/VERBOSE", "slow/waits.kl"}, kFixtures, Environment(),
                              StandardStreams::Terminal);
  ASSERT_TRUE(WaitForOutput(run, "  Test 1 of 1: Waits()")) << run.outSoFar;
  const std::vector<pid_t> groups = ChildGroups(run.pid);
  ::kill(run.pid, SIGINT);
  const Outcome outcome = FinishVorantis(run);
  KillWhatIsLeft(groups);
  EXPECT_EQ(outcome.exitCode, 128 + SIGINT);
  ExpectMatchesFile(CodesShown(Normalized(outcome.out, scratch_.Path())), "signal-on-terminal");
}

// A signal while two files are tested at once ends both test programs and all the compilers,
// and leaves no temporary file; the output is the first file's, as far as it came.
TEST_F(RunTest, ATerminationSignalEndsFilesTestedAtOnce) {
  Started run = StartVorantis({"/VERBOSE", "/JOBS", "2", "slow/waits.kl", "slow/loops.kl"},
                              kFixtures, Environment());
  ASSERT_TRUE(WaitForOutput(run, "  Test 1 of 1: Waits()\n")) << run.outSoFar;
  // Two compilers and two test programs, once the second file's program runs as well.
  std::vector<pid_t> groups;
  for (int i = 0; i < 500 && (groups = ChildGroups(run.pid)).size() < 4; ++i) ::usleep(20 * 1000);
  EXPECT_EQ(groups.size(), 4u);
  ::kill(run.pid, SIGTERM);
  const Outcome outcome = FinishVorantis(run);
  EXPECT_EQ(outcome.exitCode, 128 + SIGTERM);
  EXPECT_EQ(outcome.err, "");
  ExpectMatchesFile(Normalized(outcome.out, scratch_.Path()), "jobs-signal");
  EXPECT_EQ(LiveMembers(groups), std::vector<pid_t>{}) << "processes left";
  EXPECT_TRUE(std::filesystem::is_empty(temporary_.Path())) << "temporary files left";
  KillWhatIsLeft(groups);
}

// A signal while Vorantis waits for its compiler's greeting ends the wait, even when the kill of
// the compiler's process group could not reach it (a signal that comes while a compiler starts
// finds its group not yet registered; here the compiler has left its group): the run ends with
// the signal's exit code and leaves nothing running.
TEST_F(RunTest, ASignalEndsTheWaitForACompilerThatNeverAnswers) {
  test_support::Watchdog watchdog(300);  // without the fix the run waits for the hour-long sleep
  std::filesystem::remove(pids_);
  EnvironmentChanges environment = Environment();
  environment.push_back({"E2E_COMPILER", "silent-elsewhere"});
  Started run =
      StartVorantis({"/COMPILER", STANDIN_COMPILER, "pass/text.kl"}, kFixtures, environment);
  std::vector<pid_t> compiler;
  for (int i = 0; i < 3000 && (compiler = ProcessesIn(pids_)).empty(); ++i) ::usleep(20 * 1000);
  ASSERT_EQ(compiler.size(), 1u) << "the stand-in never started";
  ::kill(run.pid, SIGTERM);
  const Outcome outcome = FinishVorantis(run);
  EXPECT_EQ(outcome.exitCode, 128 + SIGTERM);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(LiveOnes(compiler), std::vector<pid_t>{}) << "the compiler was left running";
  EXPECT_TRUE(std::filesystem::is_empty(temporary_.Path())) << "temporary files left";
  for (pid_t pid : compiler) ::kill(pid, SIGKILL);
}

// The report of a run that a signal stopped says that it was aborted, not that it completed.
TEST_F(RunTest, TheReportOfASignalledRunSaysItWasAborted) {
  const std::string report = scratch_.Path() + "report.html";
  Started run =
      StartVorantis({"/VERBOSE", "/REPORT", report, "slow/waits.kl"}, kFixtures, Environment());
  ASSERT_TRUE(WaitForOutput(run, "  Test 1 of 1: Waits()\n")) << run.outSoFar;
  const std::vector<pid_t> groups = ChildGroups(run.pid);
  ::kill(run.pid, SIGINT);
  EXPECT_EQ(FinishVorantis(run).exitCode, 128 + SIGINT);
  KillWhatIsLeft(groups);
  const std::string outline = ReportOutline(report, scratch_.Path());
  EXPECT_NE(outline.find("Testing aborted by the user."), std::string::npos) << outline;
  EXPECT_EQ(outline.find("All tests completed."), std::string::npos) << outline;
}

// A test that never ends is killed at the time limit with everything in its process group and
// fails; without /IGNORE the run ends there, with it the program is relaunched for the rest.
// The limit also holds each compile, so it leaves room for a compile on a loaded machine.
TEST_F(RunTest, ATestPastTheTimeLimitIsKilledAndFails) {
  const Case cases[] = {
      {"timeout", {"/VERBOSE", "/TIMEOUT", "3", "slow/loops.kl"}, 1},
      {"timeout-ignore", {"/VERBOSE", "/IGNORE", "-t", "3", "slow/loops.kl"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Started run = StartVorantis(c.arguments, kFixtures, Environment());
    ASSERT_TRUE(WaitForOutput(run, ": LoopsForever()\n")) << run.outSoFar;
    const std::vector<pid_t> groups = ChildGroups(run.pid);
    EXPECT_EQ(groups.size(), 2u) << "the compiler and the test program";
    const Outcome outcome = FinishVorantis(run);
    EXPECT_EQ(outcome.exitCode, c.exitCode);
    EXPECT_EQ(outcome.err, "");
    ExpectMatchesFile(Normalized(outcome.out, scratch_.Path()), c.name);
    EXPECT_EQ(LiveMembers(groups), std::vector<pid_t>{}) << "processes left";
    EXPECT_TRUE(std::filesystem::is_empty(temporary_.Path())) << "temporary files left";
    KillWhatIsLeft(groups);
  }
}

// A test still running after /SLOW's seconds is said to be slow, and again at each further
// multiple, on a console that shows nothing else while tests run. The test waits until this one
// has read the second notice; notices that come before it has seen the file must go on counting.
TEST_F(RunTest, ASlowTestIsNotSilent) {
  const std::string go = scratch_.Path() + "go";
  EnvironmentChanges environment = Environment();
  environment.push_back({"SLOW_GO", go.c_str()});
  Started run = StartVorantis({"/SLOW", "1", "slow/waits_for_go.kl"}, kFixtures, environment);
  ASSERT_TRUE(WaitForOutput(run, "  Slow: WaitsForGo() has run for 2 s\n")) << run.outSoFar;
  std::ofstream(go).put('\n');
  const Outcome outcome = FinishVorantis(run);
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(outcome.err, "");
  std::istringstream lines(outcome.out);
  std::string shown;
  int notices = 0;
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("  Slow: ")) {
      shown += line + "\n";
      continue;
    }
    ++notices;
    EXPECT_EQ(line, "  Slow: WaitsForGo() has run for " + std::to_string(notices) + " s");
    if (notices <= 2) shown += line + "\n";
  }
  ExpectMatchesFile(Normalized(shown, scratch_.Path()), "slow-test");
}

// A run stopped by a signal still writes its JUnit file, with what ran: the test that was
// running is an error, and every test that did not run, in the variant that never started and
// in the file never taken up, is listed as skipped.
TEST_F(RunTest, AJunitFileHoldsWhatRanBeforeASignal) {
  const std::string junit = scratch_.Path() + "junit.xml";
  Started run = StartVorantis(
      {"/VERBOSE", "/JUNIT", junit, "pass/text.kl", "slow/waits.kl", "variants/threads.kl"},
      kFixtures, Environment());
  ASSERT_TRUE(WaitForOutput(run, "  Test 1 of 1: Waits()\n")) << run.outSoFar;
  const std::vector<pid_t> groups = ChildGroups(run.pid);
  ::kill(run.pid, SIGTERM);
  const Outcome outcome = FinishVorantis(run);
  KillWhatIsLeft(groups);
  EXPECT_EQ(outcome.exitCode, 128 + SIGTERM);
  ExpectMatchesFile(Normalized(outcome.out, scratch_.Path()), "junit-signal");
  ExpectMatchesFile(JunitOutline(junit, scratch_.Path()), "junit-signal-outline");
}

// Killed outright, Vorantis cannot clean up, but its children die with it, and the next run
// in the same temporary directory removes what the dead one left there.
TEST_F(RunTest, KilledOutrightItTakesItsChildrenAndTheNextRunClearsUp) {
  Started run = StartVorantis({"/VERBOSE", "slow/waits.kl"}, kFixtures, Environment());
  ASSERT_TRUE(WaitForOutput(run, "  Test 1 of 1: Waits()\n")) << run.outSoFar;
  const std::vector<pid_t> groups = ChildGroups(run.pid);
  ::kill(run.pid, SIGKILL);
  FinishVorantis(run);
  EXPECT_EQ(LiveMembers(groups), std::vector<pid_t>{}) << "children left";
  KillWhatIsLeft(groups);
  EXPECT_FALSE(std::filesystem::is_empty(temporary_.Path()));
  Check({"passing", {"pass/arithmetic.kl", "pass/text.kl"}, 0});  // and the directory is empty
}

// A run that is still going keeps its directory while another run clears up after dead ones.
TEST_F(RunTest, ALiveRunKeepsItsTemporaryDirectory) {
  Started live = StartVorantis({"/VERBOSE", "slow/waits.kl"}, kFixtures, Environment());
  ASSERT_TRUE(WaitForOutput(live, "  Test 1 of 1: Waits()\n")) << live.outSoFar;
  EXPECT_EQ(RunVorantis({"pass/arithmetic.kl"}, kFixtures, Environment()).exitCode, 0);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(temporary_.Path()))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names.size(), 1u);
  for (const std::string& name : names)
    EXPECT_TRUE(name.starts_with("Vorantis_Run" + std::to_string(live.pid) + "_")) << name;
  ::kill(live.pid, SIGTERM);
  EXPECT_EQ(FinishVorantis(live).exitCode, 128 + SIGTERM);
  EXPECT_TRUE(std::filesystem::is_empty(temporary_.Path()));
}

// The replay of a JSON stream (json_replay.py), which parses every line on its own as strict
// JSON and adds up the figures of the events; its last line says them as the statistics do.
std::string JsonReplay(const std::string& stream, const std::string& scratch) {
  const std::string replay = scratch + "replay.txt";
  const std::string command =
      "python3 " E2E_SOURCE_DIR "/json_replay.py '" + stream + "' > '" + replay + "'";
  if (std::system(command.c_str()) != 0) return "json_replay.py failed on " + stream;
  return Normalized(ReadFile(replay), scratch);
}

// The console's statistics line must say what the stream's events add up to.
void ExpectSameFigures(const std::string& replay, const std::string& console) {
  const std::string mark = "Replayed: ";
  const std::size_t at = replay.rfind(mark);
  ASSERT_NE(at, std::string::npos) << replay;
  const std::string figures = replay.substr(at + mark.size());
  EXPECT_NE(console.find("Stats: " + figures.substr(0, figures.size() - 2) + ". ("),
            std::string::npos)
      << figures << console;
}

// Every kind of event of a run, from the stream alone: the same figures as the console's.
TEST_F(RunTest, TheJsonStreamReplaysTheRun) {
  const std::string stream = scratch_.Path() + "run.jsonl";
  Check({"json-run",
         {"/IGNORE", "--json", stream, "pass/arithmetic.kl", "fail/fail.kl", "fail/assert.kl",
          "fail/debug.kl", "include/uses_broken.kl", "mixed/no_tests.kl", "escape/controls.kl",
          "warn/options_in_include.kl", "output/several.kl", "missing.kl"},
         1});
  const std::string replay = JsonReplay(stream, scratch_.Path());
  ExpectMatchesFile(replay, "json-run-replay");
  ExpectSameFigures(replay, ReadFile(kExpected + "json-run.txt"));
}

// With "-" standard output holds the stream alone, and the console goes to standard error.
TEST_F(RunTest, TheJsonStreamOnStandardOutput) {
  const Outcome outcome =
      Run({"json-stdout", {"/IGNORE", "/JSON", "-", "pass/text.kl", "fail/fail.kl"}, 1});
  EXPECT_EQ(outcome.exitCode, 1);
  const std::string stream = scratch_.Write("stdout.jsonl", outcome.out);
  const std::string replay = JsonReplay(stream, scratch_.Path());
  ExpectMatchesFile(replay, "json-stdout-replay");
  ExpectMatchesFile(Normalized(outcome.err, scratch_.Path()), "json-stdout");
  ExpectSameFigures(replay, outcome.err);
}

// Output and messages that are no text (bytes that are not UTF-8, controls, quotes) still make
// lines of valid JSON, with U+FFFD for each stray byte.
TEST_F(RunTest, TheJsonStreamStaysJsonWhateverAProgramWrites) {
  const std::string stream = scratch_.Path() + "raw.jsonl";
  Check({"json-raw-bytes",
         {"/COMPILER", "{standin}", "/JSON", stream, "mixed/second.kl"},
         1,
         {{"E2E_COMPILER", "program"}, {"STANDIN_SCENARIO", "raw-bytes"}}});
  ExpectMatchesFile(JsonReplay(stream, scratch_.Path()), "json-raw-bytes-replay");
}

// The stream is refused over an input file and over a file that is no stream, and a file that
// cannot be made ends the run before it starts.
TEST_F(RunTest, AJsonFileThatMustNotOrCannotBeWritten) {
  const std::string notes = scratch_.Write("notes.txt", "mine\n");
  const Case cases[] = {
      {"json-over-input", {"--json", "pass/text.kl", "pass/text.kl"}, 1},
      {"json-over-foreign-file", {"--json", notes, "pass/text.kl"}, 1},
      {"json-not-created", {"--json", scratch_.Path() + "none/s.jsonl", "pass/text.kl"}, 1},
  };
  for (const Case& c : cases) Check(c);
  EXPECT_EQ(ReadFile(notes), "mine\n");
}

// A test file that includes a shared file, and one that does not.
constexpr const char* kUsesShared =
    "XIncludeFile \"shared.kli\"\n\nProcedureUnit UsesShared()\n  CheckTwice(4)\nEndProcedure\n";
constexpr const char* kAlone = "ProcedureUnit Alone()\n  Assert(1 = 1, \"one\")\nEndProcedure\n";
std::string SharedCheck(const std::string& twiceFour) {
  return "Procedure CheckTwice(n)\n  Assert(n * 2 = " + twiceFour +
         ", \"twice \" + Str(n))\nEndProcedure\n";
}

// A watch runs again exactly the files a change concerns: an include replaced as editors do (a
// new file renamed over it) reruns its includer only, a new file that the pattern matches runs
// alone, a file that no test reads runs nothing; Ctrl-C while it waits ends it with 130.
TEST_F(RunTest, AWatchRunsAgainWhatAChangeConcerns) {
  TempDir tests;
  tests.Write("uses.kl", kUsesShared);
  tests.Write("shared.kli", SharedCheck("8"));
  tests.Write("alone.kl", kAlone);
  Started run = StartVorantis({"/VERBOSE", "/WATCH", "*.kl"}, tests.Path(), Environment());
  const std::string watchingTwo =
      "Vorantis: Watching 2 input files and their includes for changes (Ctrl-C ends).\n";
  ASSERT_TRUE(WaitForOutput(run, watchingTwo)) << run.outSoFar;

  tests.Write("shared.kli.new", SharedCheck("9"));
  std::filesystem::rename(tests.Path() + "shared.kli.new", tests.Path() + "shared.kli");
  ASSERT_TRUE(WaitForOutput(run, watchingTwo, 2)) << run.outSoFar;

  tests.Write("notes.txt", "read by no test\n");
  tests.Write("later.new", kAlone);  // whole when the pattern first matches it
  std::filesystem::rename(tests.Path() + "later.new", tests.Path() + "later.kl");
  ASSERT_TRUE(WaitForOutput(run, "Vorantis: Watching 3 input files")) << run.outSoFar;

  const std::vector<pid_t> groups = ChildGroups(run.pid);
  ::kill(run.pid, SIGINT);
  const Outcome outcome = FinishVorantis(run);
  EXPECT_EQ(outcome.exitCode, 128 + SIGINT);
  EXPECT_EQ(outcome.err, "");
  ExpectMatchesFile(Normalized(outcome.out, scratch_.Path()), "watch-reruns");
  EXPECT_EQ(LiveMembers(groups), std::vector<pid_t>{}) << "processes left";
  EXPECT_TRUE(std::filesystem::is_empty(temporary_.Path())) << "temporary files left";
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(tests.Path()))
    names.insert(entry.path().filename().string());
  EXPECT_EQ(names,
            (std::set<std::string>{"alone.kl", "later.kl", "notes.txt", "shared.kli", "uses.kl"}));
}

// A directory that a pattern or a directory entry searches is watched even while it holds no
// test file yet, also an empty directory below a directory entry: the first file in it runs.
TEST_F(RunTest, AWatchRunsTheFirstFileOfADirectoryThatHadNone) {
  TempDir tests;
  tests.Write("alone.kl", kAlone);
  tests.MakeDirectory("later");
  tests.MakeDirectory("suite/deeper");
  Started run =
      StartVorantis({"/WATCH", "alone.kl", "later/*.kl", "suite"}, tests.Path(), Environment());
  ASSERT_TRUE(WaitForOutput(run, "Vorantis: Watching 1 input file")) << run.outSoFar;
  const struct {
    const char* file;
    const char* watching;
  } newFiles[] = {
      {"later/first.kl", "Vorantis: Watching 2 input files"},
      {"suite/deeper/first.kl", "Vorantis: Watching 3 input files"},
  };
  for (const auto& added : newFiles) {
    // Whole when the pattern first matches it, and written where only the new file shows.
    const std::string whole = tests.Write(std::string(added.file) + ".new", kAlone);
    std::filesystem::rename(whole, tests.Path() + added.file);
    ASSERT_TRUE(WaitForOutput(run, std::string("Vorantis: Changed, running again: ") + added.file))
        << run.outSoFar;
    ASSERT_TRUE(WaitForOutput(run, added.watching)) << run.outSoFar;
  }
  ::kill(run.pid, SIGINT);
  const Outcome outcome = FinishVorantis(run);
  EXPECT_EQ(outcome.exitCode, 128 + SIGINT);
  EXPECT_EQ(outcome.err, "");
}

// Ctrl-C during a watched run stops the run as it stops any run: its compiler and test program
// end, its temporary files go, and the watch ends with it.
TEST_F(RunTest, ASignalDuringAWatchedRunEndsTheWatch) {
  TempDir tests;
  tests.Write("waits.kl", ReadFile(kFixtures + "slow/waits_for_go.kl"));
  const std::string go = scratch_.Path() + "never";
  EnvironmentChanges environment = Environment();
  environment.emplace_back("SLOW_GO", go.c_str());
  Started run = StartVorantis({"/VERBOSE", "/WATCH", "waits.kl"}, tests.Path(), environment);
  ASSERT_TRUE(WaitForOutput(run, "  Test 1 of 1: WaitsForGo()\n")) << run.outSoFar;
  const std::vector<pid_t> groups = ChildGroups(run.pid);
  EXPECT_EQ(groups.size(), 2u) << "the compiler and the test program";
  ::kill(run.pid, SIGINT);
  const Outcome outcome = FinishVorantis(run);
  EXPECT_EQ(outcome.exitCode, 128 + SIGINT);
  EXPECT_EQ(outcome.out.find("Vorantis: Watching"), std::string::npos) << outcome.out;
  EXPECT_NE(outcome.out.find("Testing aborted by the user."), std::string::npos) << outcome.out;
  EXPECT_EQ(LiveMembers(groups), std::vector<pid_t>{}) << "processes left";
  EXPECT_TRUE(std::filesystem::is_empty(temporary_.Path())) << "temporary files left";
  KillWhatIsLeft(groups);
}

// UnitSkip() ends its test as skipped and the program is started again for the tests after it;
// the after procedure runs as after any test. Outside a test it is a failure. Seed 3 runs the
// skipping test second, so that a test remains after it.
TEST_F(RunTest, ATestSkipsItself) {
  const std::string junit = scratch_.Path() + "junit.xml";
  const std::string report = scratch_.Path() + "report.html";
  Check({"skip-verbose",
         {"/VERBOSE", "/IGNORE", "/JUNIT", junit, "/REPORT", report, "skip/skips.kl",
          "skip/outside_a_test.kl"},
         1,
         {{"KORVALANG_SEED", "3"}}});
  ExpectMatchesFile(JunitOutline(junit, scratch_.Path()), "skip-junit-outline");
  ExpectMatchesFile(ReportOutline(report, scratch_.Path()), "skip-report-outline");
  // A skip is no failure: without /VERBOSE only the count after the statistics tells of it.
  Check({"skip", {"skip/skips.kl"}, 0, {{"KORVALANG_SEED", "3"}}});
}

// With /RETRIES a failing test is run again, alone, in a fresh launch: flaky/flickers.kl's
// Flickers() counts its runs in FLAKY_COUNT and passes from run FLAKY_PASSES_ON on. A flaky test
// counts as passed, the tests after it still run, and the JUnit file keeps its failed runs.
TEST_F(RunTest, AFailingTestIsRunAgainAlone) {
  const std::string count = scratch_.Path() + "count";
  const struct {
    std::string name;
    std::vector<std::string> options;
    const char* passesOn;
    int exitCode;
    const char* runs;  // of Flickers(), as it counted them
  } cases[] = {
      // Fails on its first run, passes on its second, with one more allowed.
      {"retries-flaky", {"/VERBOSE", "/RETRIES", "2"}, "2", 0, "2"},
      // Fails on all three runs: its first failure is told, the others are in the JUnit file.
      {"retries-failing", {"--retries", "2"}, "9", 1, "3"},
      // Without /RETRIES the same test fails the run, after one run.
      {"retries-none", {}, "2", 1, "1"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(count);
    const std::string junit = scratch_.Path() + c.name + ".xml";
    const std::string report = scratch_.Path() + c.name + ".html";
    std::vector<std::string> arguments = c.options;
    for (const std::string& a : {std::string("/JUNIT"), junit, std::string("/REPORT"), report,
                                 std::string("flaky/flickers.kl")})
      arguments.push_back(a);
    Check({c.name,
           arguments,
           c.exitCode,
           {{"FLAKY_COUNT", count.c_str()}, {"FLAKY_PASSES_ON", c.passesOn}}});
    EXPECT_EQ(ReadFile(count), c.runs) << c.name;
    ExpectMatchesFile(JunitOutline(junit, scratch_.Path()), c.name + "-junit-outline");
    if (c.exitCode == 0)
      ExpectMatchesFile(ReportOutline(report, scratch_.Path()), c.name + "-report-outline");
  }
}

// A skipped test and a flaky one are in the stream, and the figures of the stream's events are
// still the console's: a flaky test passed, a test that fails on every attempt failed once.
TEST_F(RunTest, TheJsonStreamTellsSkippedAndFlakyTests) {
  const std::string count = scratch_.Path() + "count";
  const std::string stream = scratch_.Path() + "run.jsonl";
  const Outcome outcome =
      Run({"",
           {"/IGNORE", "/RETRIES", "2", "/JSON", stream, "skip/skips.kl", "flaky/flickers.kl",
            "fail/fail.kl"},
           1,
           {{"KORVALANG_SEED", "3"}, {"FLAKY_COUNT", count.c_str()}, {"FLAKY_PASSES_ON", "2"}}});
  EXPECT_EQ(outcome.exitCode, 1) << outcome.out;
  const std::string replay = JsonReplay(stream, scratch_.Path());
  ExpectMatchesFile(replay, "json-skip-flaky-replay");
  ExpectSameFigures(replay, outcome.out);
}

// Every run records what failed; /FAILED runs only that, and everything when nothing is
// recorded. The record is replaced whole and belongs to the directory the runs start in.
TEST_F(RunTest, FailedRunsOnlyWhatFailedLastTime) {
  const std::string cache = scratch_.Path() + "cache/";
  const EnvironmentChanges inCache{{"VORANTIS_CACHE_DIR", cache.c_str()}};
  const std::vector<std::string> files{"fail/assert.kl", "ignore/five.kl", "pass/text.kl"};
  std::vector<std::string> ignoring{"/IGNORE"};
  ignoring.insert(ignoring.end(), files.begin(), files.end());
  std::vector<std::string> failedOnly{"/FAILED", "/VERBOSE"};
  failedOnly.insert(failedOnly.end(), files.begin(), files.end());
  Check({"failed-none-recorded", {"/FAILED", "pass/text.kl"}, 0, inCache});
  EXPECT_EQ(Run({"", ignoring, 1, inCache}).exitCode, 1);
  Check({"failed-rerun", failedOnly, 1, inCache});
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(cache))
    names.push_back(entry.path().filename().string());
  ASSERT_EQ(names.size(), 1u) << "one record, no temporary file left";
  EXPECT_TRUE(names[0].starts_with("failed-tests-")) << names[0];

  // Fixed, the test passes when run alone; then nothing failed last time.
  const std::string directory = scratch_.Path() + "suite/";
  const std::string breaks =
      "ProcedureUnit Holds()\n  Assert(1 = 1)\nEndProcedure\n"
      "ProcedureUnit Breaks()\n  Assert(1 = 2)\nEndProcedure\n";
  scratch_.Write("suite/t.kl", breaks);
  EXPECT_EQ(Run({"", {"/IGNORE", "t.kl"}, 1, inCache, directory}).exitCode, 1);
  std::string fixed = breaks;
  fixed.replace(fixed.find("1 = 2"), 5, "2 = 2");
  scratch_.Write("suite/t.kl", fixed);
  Check({"failed-fixed", {"/FAILED", "/VERBOSE", "t.kl"}, 0, inCache, directory});
  Check({"failed-none-failed", {"/FAILED", "t.kl"}, 0, inCache, directory});
}

// A record that cannot be written never fails a run nor changes its output; /VERBOSE and
// /FAILED say so in one line.
TEST_F(RunTest, AnUnwritableCacheLosesNothing) {
  const std::string file = scratch_.Write("not-a-directory", "");
  const EnvironmentChanges unwritable{{"VORANTIS_CACHE_DIR", file.c_str()}};
  Check({"passing", {"pass/arithmetic.kl", "pass/text.kl"}, 0, unwritable});
  // The record's name holds a hash of the base directory, which differs from checkout to checkout.
  const Outcome outcome = Run({"", {"/FAILED", "pass/text.kl"}, 0, unwritable});
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(outcome.err, "");
  ExpectMatchesFile(std::regex_replace(Normalized(outcome.out, scratch_.Path()),
                                       std::regex("failed-tests-[0-9a-f]+"), "failed-tests-<hash>"),
                    "failed-cache-unwritable");
}

}  // namespace
}  // namespace vorantis
