// Runs the real vorantis binary and checks what it prints and how it exits.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "run/version_banner.h"
#include "support/temp_dir.h"
#include "vorantis_process.h"

namespace vorantis {

using vorantis::test_support::TempDir;

using vorantis::test_support::TempDir;

namespace {

using vorantis::test_support::Outcome;
using vorantis::test_support::RunVorantis;

const std::string kHelp = std::string(VersionBanner()) + "\n" +
                          "\n"
                          "  Usage: vorantis [Options] TestFiles\n"
                          "\n"
                          "Without any arguments, Vorantis starts in full interactive mode,\n"
                          "where all options can be set from a GUI.\n"
                          "\n"
                          "With commandline arguments, Vorantis runs without a GUI and outputs\n"
                          "only failure messages.\n"
                          "\n"
                          "Options can be:\n"
                          "\n"
                          "/COMPILER <exe>\n"
                          "          Specify the compiler exe To use. If this parameter\n"
                          "          is not used, Vorantis searches for the compiler in\n"
                          "          this order:\n"
                          "            - the KORVALANG_HOME environment variable\n"
                          "            - the PATH environment variable\n"
                          "            - the Registry\n"
                          "/FILES <listfile>\n"
                          "          Specify a file containing a list of files to test.\n"
                          "          The file should contain one entry per line. Wildcards\n"
                          "          are allowed.\n"
                          "/GUI      Display a GUI for progress information and messages.\n"
                          "/VERBOSE  Display information on currently running tests.\n"
                          "          (ignored when /GUI is specified)\n"
                          "/QUIET    Hide all warning messages. (also for /GUI mode)\n"
                          "/IGNORE   Run all tests and do not stop on errors.\n"
                          "/REPORT <html file>\n"
                          "          Generate a test report in html.\n"
                          "/VERSION  Print version info and quit.\n"
                          "/?\n"
                          "/HELP     Display this help.\n"
                          "\n"
                          "/TIMEOUT <seconds>\n"
                          "          Stop a test or a compile that takes longer than this\n"
                          "          and count it as a failure.\n"
                          "/SLOW <seconds>\n"
                          "          Say when a test has run this long, and again at each\n"
                          "          multiple of it (60 if not given; 0 never says it).\n"
                          "/JUNIT <xml file>\n"
                          "          Write the results as JUnit XML for CI systems.\n"
                          "/SEED <number>\n"
                          "          Shuffle the tests with this random seed, to repeat\n"
                          "          the order of an earlier run.\n"
                          "/TEST <pattern>\n"
                          "          Run only the tests whose names match the pattern\n"
                          "          (* and ? allowed, case ignored). May be repeated.\n"
                          "/JOBS <n>\n"
                          "          Test n files at once; 0 for one per processor core.\n"
                          "/SHARD <k/n>\n"
                          "          Test only share k of n of the input files, so that\n"
                          "          n CI jobs test one suite together.\n"
                          "/LIST     Print the tests a run would take up, one per line,\n"
                          "          without compiling or running anything.\n"
                          "/EXCLUDE <pattern>\n"
                          "          Leave out the tests whose names match the pattern\n"
                          "          (* and ? allowed, case ignored). May be repeated.\n"
                          "/FAILED   Run only the tests that failed or did not finish\n"
                          "          in the last run here (all when none did).\n"
                          "/RETRIES <n>\n"
                          "          Run a failing test again, alone, up to n more times;\n"
                          "          one that then passes counts as passed, but flaky.\n"
                          "/DURATIONS <n>\n"
                          "          After the statistics, list the n slowest tests with\n"
                          "          their times (0 lists all); the report shows them all.\n"
                          "/COLOR <auto|always|never>\n"
                          "          Colour the console lines: auto (the default) when the\n"
                          "          output is a terminal, NO_COLOR, FORCE_COLOR,\n"
                          "          CLICOLOR_FORCE and TERM=dumb as usual.\n"
                          "/TIMINGS <xml file>\n"
                          "          With /SHARD, balance the shares by the file times in\n"
                          "          this JUnit file of an earlier run.\n"
                          "/JSON <file>\n"
                          "          Write every event of the run as one line of JSON;\n"
                          "          - writes to standard output (the console then goes\n"
                          "          to standard error).\n"
                          "/WATCH    Run, then run again the files whose sources or\n"
                          "          includes change, until Ctrl-C.\n"
                          "/COVERAGE <lcov file>\n"
                          "          Write which lines of the test files' includes the\n"
                          "          tests ran, as an lcov tracefile.\n"
                          "/COBERTURA <xml file>\n"
                          "          Write the same as Cobertura XML (GitLab, Jenkins).\n"
                          "/COVERTESTS\n"
                          "          Count the lines of the test files themselves too.\n"
                          "\n";

// Each test gets a fresh temporary directory, which the runs below use as their working directory.
class VorantisCommandTest : public testing::Test {
 protected:
  TempDir dir;
};

// Help wins over everything else on the line. "/?", "-h" and "/help" between two files all print
// it and exit with 0.
TEST_F(VorantisCommandTest, HelpIsPrintedLineForLineAndEndsTheRun) {
  for (std::vector<std::string> args :
       {std::vector<std::string>{"/?"}, {"-h"}, {"a.kl", "/help", "b.kl"}}) {
    // Runs the binary in the temporary directory and collects its exit code and output.
    Outcome o = RunVorantis(args, dir.Path());
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_EQ(o.out, kHelp);
  }
  // The README shows it as it prints on x64, but for its closing empty line.
  const std::size_t banner = VersionBanner().size() + 1;
  // Reads the whole README into a string. If it cannot be opened the string stays empty and the
  // find below fails.
  std::ostringstream readme;
  // SOURCE_TOP must name the top of the source tree, where README.md lies.
  readme << std::ifstream(SOURCE_TOP "/README.md").rdbuf();
  // The README block holds a fixed banner line and then the help from its first empty line on.
  // substr(banner, …) starts just past the banner and its newline, at that empty line. The "- 1"
  // drops the help's closing "\n" before the closing fence.
  EXPECT_NE(readme.str().find("```\nVorantis 1.1 (Linux - x64)\n" +
                              kHelp.substr(banner, kHelp.size() - banner - 1) + "```\n"),
            std::string::npos);
}

// /VERSION prints only the banner and a newline. The banner must start with "Vorantis 1.1" for the
// README check above to match.
TEST_F(VorantisCommandTest, VersionIsOneLine) {
  Outcome o = RunVorantis({"/VERSION"}, dir.Path());
  EXPECT_EQ(o.exitCode, 0);
  EXPECT_EQ(o.out, std::string(VersionBanner()) + "\n");
  EXPECT_TRUE(o.out.starts_with("Vorantis 1.1"));
}

// The list file's name is reported as it was given, relative here, not resolved against the
// directory.
TEST_F(VorantisCommandTest, UnreadableListFileIsReportedWithExitCodeOne) {
  Outcome o = RunVorantis({"/FILES", "missing.txt", "a.kl"}, dir.Path());
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_EQ(o.out, "Vorantis: Cannot read listfile: missing.txt\n");
  // A pipe or a terminal will do as a list file; a directory will not.
  o = RunVorantis({"/FILES", ".", "a.kl"}, dir.Path());
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_EQ(o.out, "Vorantis: Cannot read listfile: .\n");
}

// Each option is checked in several spellings: "/SEED", "-s", "--test", a lower-case "/slow". A
// missing value gives the plain message. A bad value adds ", not: " and the value.
// 9223372036854775807 is the largest signed 64-bit value.
TEST_F(VorantisCommandTest, AMissingOrInvalidArgumentIsReportedWithExitCodeOne) {
  struct Case {
    std::vector<std::string> arguments;
    std::string out;
  } cases[] = {
      {{"a.kl", "/SEED"}, "Vorantis: /SEED needs a number from 0 to 9223372036854775807\n"},
      {{"-s", "twelve", "a.kl"},
       "Vorantis: /SEED needs a number from 0 to 9223372036854775807, not: twelve\n"},
      {{"a.kl", "--test"}, "Vorantis: Missing test name pattern after --test\n"},
      {{"a.kl", "--junit"}, "Vorantis: Missing XML file after --junit\n"},
      {{"a.kl", "/slow", "1m"},
       "Vorantis: /SLOW needs a whole number of seconds (0 for never), not: 1m\n"},
      {{"a.kl", "--slow"}, "Vorantis: /SLOW needs a whole number of seconds (0 for never)\n"},
      {{"a.kl", "--json"}, "Vorantis: Missing JSON file (or -) after --json\n"},
      {{"/DURATIONS", "ten", "a.kl"},
       "Vorantis: /DURATIONS needs a number of tests to list (0 for all), not: ten\n"},
      {{"a.kl", "--color", "sometimes"},
       "Vorantis: /COLOR needs auto, always or never, not: sometimes\n"},
      {{"a.kl", "/color"}, "Vorantis: /COLOR needs auto, always or never\n"},
      {{"a.kl", "--timings"}, "Vorantis: Missing JUnit file after --timings\n"},
  };
  // Every case runs in the same empty directory. The run stops at the argument problem, so a.kl
  // never needs to exist.
  for (const Case& c : cases) {
    Outcome o = RunVorantis(c.arguments, dir.Path());
    EXPECT_EQ(o.exitCode, 1) << c.out;
    // Every argument problem ends with the same hint line, on standard output.
    EXPECT_EQ(o.out, c.out + "Try 'Vorantis /?' for more information\n");
  }
}

// Watching ends with the console's Ctrl-C, which the progress window does not have. Without a
// display the message goes to standard error, as every problem of a GUI start does.
TEST_F(VorantisCommandTest, WatchIsRefusedWithTheProgressWindow) {
  // The refusal holds in either order of the two options and for both the long and the short
  // spellings.
  for (std::vector<std::string> args :
       {std::vector<std::string>{"/GUI", "/watch", "a.kl"}, {"-w", "-g", "a.kl"}}) {
    // The three display variables are passed as nullptr, which is meant to leave the run without a
    // display, as the comment above describes.
    Outcome o = RunVorantis(
        args, dir.Path(),
        {{"DISPLAY", nullptr}, {"WAYLAND_DISPLAY", nullptr}, {"QT_QPA_PLATFORM", nullptr}});
    EXPECT_EQ(o.exitCode, 1);
    // Nothing reaches standard output. find only requires the two lines to appear somewhere in
    // standard error, not to be all of it.
    EXPECT_EQ(o.out, "");
    EXPECT_NE(o.err.find("Vorantis: /WATCH cannot be used with /GUI\n"
                         "Try 'Vorantis /?' for more information\n"),
              std::string::npos)
        << o.err;
  }
}

// The list file holds only a line starting with ";", which yields no file name. So the run has no
// input at all, and /VERBOSE does not change that outcome.
TEST_F(VorantisCommandTest, NoInputFilesIsReportedWithExitCodeOne) {
  Outcome o =
      RunVorantis({"/VERBOSE", "/FILES", dir.Write("empty.txt", "; nothing\n")}, dir.Path());
  EXPECT_EQ(o.exitCode, 1);
  // The same hint line follows as for a bad argument, and the exit code is also 1.
  EXPECT_EQ(o.out, "Vorantis: No input files given\nTry 'Vorantis /?' for more information\n");
}

}  // namespace

}  // namespace vorantis
