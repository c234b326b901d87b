// Whole runs of the vorantis binary over the fixture test files: the real klcompiler where it
// can show the behaviour, stand-in compilers and test programs for what it never does. Each
// run's whole console output is compared with its expected file in expected/.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "support/temp_dir.h"
#include "vorantis_process.h"

namespace vorantis {
namespace {

using testing::EnvironmentChanges;
using testing::Outcome;
using testing::RunVorantis;
using testing::StandardStreams;
using testing::TempDir;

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

// Every run gets its own temporary directory, which must be empty again afterwards.
class RunTest : public ::testing::Test {
 protected:
  Outcome Run(const Case& c) {
    EnvironmentChanges environment{{"KORVALANG_HOME", KORVALANG_HOME},
                                   {"KORVALANG_SEED", "7"},
                                   {"TMPDIR", temporary_.Path().c_str()},
                                   {"STANDIN_PROGRAM", STANDIN_PROGRAM}};
    environment.insert(environment.end(), c.environment.begin(), c.environment.end());
    std::vector<std::string> arguments;
    for (const std::string& a : c.arguments)
      arguments.push_back(a == "{standin}" ? STANDIN_COMPILER : a);
    Outcome outcome = RunVorantis(arguments, c.directory, environment, c.streams);
    EXPECT_TRUE(std::filesystem::is_empty(temporary_.Path())) << c.name << ": temporary files left";
    return outcome;
  }

  void Check(const Case& c) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = Run(c);
    EXPECT_EQ(outcome.exitCode, c.exitCode);
    EXPECT_EQ(outcome.err, "");
    ExpectMatchesFile(Normalized(outcome.out, scratch_.Path()), c.name);
  }

  TempDir temporary_;
  TempDir scratch_;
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
      {"warnings", {"warn/options_in_include.kl"}, 0},
      {"warnings-quiet", {"/QUIET", "warn/options_in_include.kl"}, 0},
      {"warnings-quiet-verbose", {"/QUIET", "/VERBOSE", "warn/options_in_include.kl"}, 0},
      {"skipped", {"/VERBOSE", "mixed/no_tests.kl"}, 0},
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
      {"standin-macro-block", oneTest, 1, with("macro", "normal")},
      {"standin-ignores-end", oneTest, 0, with("ignore-end", "normal")},
      {"standin-empty-frames", oneTest, 0, with("program", "empty-frames")},
      {"standin-unknown-word", oneTest, 0, with("program", "unknown-word")},
      {"standin-dies", oneTest, 1, with("program", "dies")},
      {"standin-no-pipe", oneTest, 0, with("program", "exit2")},
  };
  for (const Case& c : cases) Check(c);
}

TEST_F(RunTest, TheReportHoldsTheWholeRun) {
  const std::string report = scratch_.Path() + "report.html";
  Check({"report-run",
         {"/VERBOSE", "/IGNORE", "/REPORT", report, "pass/text.kl", "fail/assert.kl",
          "fail/debug.kl", "warn/options_in_include.kl", "mixed/no_tests.kl"},
         1});
  const std::string outline = scratch_.Path() + "outline.txt";
  ASSERT_EQ(
      std::system(
          ("python3 " E2E_SOURCE_DIR "/report_outline.py " + report + " > " + outline).c_str()),
      0);
  std::string text = ReadFile(outline);
  // The date, the kernel, the banner's machine name and the time taken differ from run to run.
  text = std::regex_replace(text, std::regex(R"(Date: \| [0-9/ :-]+ \|)"), "Date: | <date> |");
  text = std::regex_replace(text, std::regex(R"(Operatingsystem: \| Linux \S+ \|)"),
                            "Operatingsystem: | Linux <release> |");
  text = std::regex_replace(text, std::regex(R"(Vorantis 1\.1 \([^)]*\))"),
                            "Vorantis 1.1 (<machine>)");
  text =
      std::regex_replace(text, std::regex(R"(\d+ minutes, \d+ seconds)"), "M minutes, S seconds");
  ExpectMatchesFile(Normalized(text, scratch_.Path()), "report-outline");
}

// The examples a new user runs first: the passing ones pass, and the failing ones print what
// the README shows.
TEST_F(RunTest, Examples) {
  Check({"examples",
         {"/VERBOSE", "examples/01_assertions.kl", "examples/02_strings.kl",
          "examples/03_fixtures.kl", "examples/04_debug_output.kl", "examples/05_options.kl"},
         0,
         {},
         kTop});
  std::vector<std::string> failing{"/IGNORE"};
  for (const char* name : {"assert", "assert_string", "compile_error", "ends_early", "fail",
                           "no_tests", "runtime_error"})
    failing.push_back("examples/failing/" + std::string(name) + ".kl");
  Check({"examples-failing", failing, 1, {}, kTop});
  // The README shows that run as it prints.
  std::string readme = ReadFile(kTop + "README.md");
  readme = Normalized(std::regex_replace(readme, std::regex("/path/to/vorantis/"), "<top>/"),
                      scratch_.Path());
  EXPECT_NE(readme.find("```\n" + ReadFile(kExpected + "examples-failing.txt") + "```\n"),
            std::string::npos);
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
// A directory at the copy's name is no old copy: it stays, and the run goes on without a copy.
TEST_F(RunTest, TheDebugCopyLeavesADirectoryOfThatNameAlone) {
  const std::string directory = scratch_.Path() + "debug.kl";
  std::filesystem::create_directory(directory);
  Check({"debug-copy",
         {"/DEBUG", directory, "pass/arithmetic.kl", "pass/text.kl", "mixed/no_tests.kl"},
         0});
  EXPECT_TRUE(std::filesystem::is_directory(directory));
}

TEST_F(RunTest, AConsoleWhoseReaderHasGoneDoesNotEndTheRun) {
  const std::string command =
      "cd " E2E_SOURCE_DIR "/fixtures && KORVALANG_HOME=" KORVALANG_HOME " TMPDIR=" +
      temporary_.Path() +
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

}  // namespace
}  // namespace vorantis
