#include "driver/command_line.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace vorantis {

using vorantis::test_support::TempDir;

namespace {

using Lines = std::vector<std::string>;

// What a command line left behind, in one comparable text.
std::string Summary(const CommandLineResult& result, const RunSettings& s,
                    const std::string& base) {
  static const char* const kActions[] = {"run", "help", "version", "listfile", "argument"};
  std::string text = kActions[static_cast<int>(result.Action)];
  if (!result.ListFile.empty()) text += "(" + result.ListFile + ")";
  if (!result.Problem.empty()) text += "(" + result.Problem + ")";
  if (s.TimeoutSeconds != 0) text += " timeout=" + std::to_string(s.TimeoutSeconds);
  if (result.SeedGiven) text += " seed=" + std::to_string(s.Seed);
  for (const std::string& pattern : s.TestPatterns) text += " test=" + pattern;
  if (!s.CompilerPath.empty()) text += " compiler=" + s.CompilerPath;
  if (!s.ReportFile.empty()) text += " report=" + s.ReportFile;
  if (!s.DebugSourceFile.empty()) text += " debug=" + s.DebugSourceFile;
  if (!s.JunitFile.empty()) text += " junit=" + s.JunitFile;
  if (s.GuiMode) text += " gui";
  if (s.Verbose) text += " verbose";
  if (s.HideWarnings) text += " quiet";
  if (s.IgnoreErrors) text += " ignore";
  for (const std::string& file : s.InputFiles) {
    text += " " + (file.starts_with(base) ? file.substr(base.size()) : file);
  }
  return text;
}

struct CommandLineCase {
  Lines parameters;
  const char* expected;
};

class CommandLineTest : public testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, ReadsOptionsAndFilesInOrder) {
  const CommandLineCase& c = GetParam();
  TempDir dir;
  dir.Write("list.txt", "; comment\n  b.kl  \n\nsub/*.kl\n");
  dir.Write("sub/c.kl", "");
  dir.Write("sub/d.kl", "");
  dir.Write("sub/list.txt", "x.kl\r\n");
  RunSettings settings;
  settings.BaseDirectory = dir.Path();
  settings.GuiMode = settings.Verbose = settings.IgnoreErrors = settings.HideWarnings = true;
  settings.ReportFile = "stale.html";
  settings.TimeoutSeconds = 9;
  settings.JunitFile = "stale.xml";
  settings.Seed = 5;
  settings.TestPatterns = {"stale"};
  Lines parameters = c.parameters;
  for (std::string& p : parameters) {
    if (p.starts_with("{dir}")) p = dir.Path() + p.substr(5);
  }
  EXPECT_EQ(Summary(ReadCommandLine(parameters, settings), settings, dir.Path()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTest,
    testing::Values(
        CommandLineCase{{"a.kl"}, "run a.kl"},
        CommandLineCase{{"/gui", "/Verbose", "/QUIET", "/ignore"}, "run gui verbose quiet ignore"},
        CommandLineCase{{"-g", "-v", "-q", "-i"}, "run gui verbose quiet ignore"},
        CommandLineCase{{"--gui", "--verbose", "--quiet", "--ignore"},
                        "run gui verbose quiet ignore"},
        // Short and long forms are exact; anything else is a file argument.
        CommandLineCase{{"-G", "--GUI", "-V"}, "run -G --GUI -V"},
        CommandLineCase{{"/compiler", "kc", "-r", "r.html", "--debug", "d.kl"},
                        "run compiler=kc report=r.html debug=d.kl"},
        CommandLineCase{{"-c", "a", "--compiler", "b"}, "run compiler=b"},
        // An option's argument is taken whatever it looks like, or "" when missing.
        CommandLineCase{{"/COMPILER", "/GUI"}, "run compiler=/GUI"},
        CommandLineCase{{"x.kl", "/REPORT"}, "run x.kl"},
        CommandLineCase{{"", "a.kl", ""}, "run a.kl"},
        CommandLineCase{{"a.kl", "/?", "b.kl"}, "help a.kl"}, CommandLineCase{{"/help"}, "help"},
        CommandLineCase{{"-h", "/GUI"}, "help"}, CommandLineCase{{"--help"}, "help"},
        CommandLineCase{{"/version", "a.kl"}, "version"}, CommandLineCase{{"--version"}, "version"},
        CommandLineCase{{"a.kl", "/FILES", "{dir}list.txt", "z.kl"},
                        "run a.kl b.kl sub/c.kl sub/d.kl z.kl"},
        CommandLineCase{{"-f", "{dir}list.txt", "--files", "{dir}list.txt"},
                        "run b.kl sub/c.kl sub/d.kl b.kl sub/c.kl sub/d.kl"},
        // Entries resolve against the base directory, not the list file's directory.
        CommandLineCase{{"/FILES", "{dir}sub/list.txt"}, "run x.kl"},
        CommandLineCase{{"/FILES", "missing.txt", "/GUI"}, "listfile(missing.txt)"},
        CommandLineCase{{"/GUI", "/FILES", "missing.txt"}, "listfile(missing.txt) gui"},
        CommandLineCase{{"/FILES"}, "listfile"},
        // A time limit is a whole number of seconds; 0 is none. A bad one ends the walk.
        CommandLineCase{{"/timeout", "5", "a.kl"}, "run timeout=5 a.kl"},
        CommandLineCase{{"-t", "30"}, "run timeout=30"},
        CommandLineCase{{"--timeout", "2", "-t", "0"}, "run"},
        CommandLineCase{{"-T", "5", "--TIMEOUT"}, "run -T 5 --TIMEOUT"},
        CommandLineCase{{"a.kl", "/TIMEOUT", "soon", "b.kl"},
                        "argument(/TIMEOUT needs a whole number of seconds, not: soon) a.kl"},
        CommandLineCase{{"a.kl", "/TIMEOUT"},
                        "argument(/TIMEOUT needs a whole number of seconds) a.kl"},
        CommandLineCase{{"-t", "-5"},
                        "argument(/TIMEOUT needs a whole number of seconds, not: -5)"},
        CommandLineCase{{"-t", "+5"},
                        "argument(/TIMEOUT needs a whole number of seconds, not: +5)"},
        CommandLineCase{{"-t", "5s"},
                        "argument(/TIMEOUT needs a whole number of seconds, not: 5s)"},
        CommandLineCase{{"-t", "99999999999"},
                        "argument(/TIMEOUT needs a whole number of seconds, not: 99999999999)"},
        // The JUnit file: its forms, and no run without its name.
        CommandLineCase{{"/junit", "a.xml", "-x", "b.xml", "a.kl"}, "run junit=b.xml a.kl"},
        CommandLineCase{{"--junit", "/GUI", "a.kl"}, "run junit=/GUI a.kl"},
        CommandLineCase{{"-X", "--JUNIT"}, "run -X --JUNIT"},
        CommandLineCase{{"a.kl", "/JUNIT"}, "argument(Missing XML file after /JUNIT) a.kl"},
        CommandLineCase{{"-x", "", "a.kl"}, "argument(Missing XML file after -x)"},
        // A seed is a number in the toolchain's range: digits only, no sign, blank or other base.
        CommandLineCase{{"/seed", "42", "a.kl"}, "run seed=42 a.kl"},
        CommandLineCase{{"-s", "0"}, "run seed=0"},
        CommandLineCase{{"--seed", "1", "--seed", "9223372036854775807"},
                        "run seed=9223372036854775807"},
        CommandLineCase{{"-S", "7", "--SEED"}, "run -S 7 --SEED"},
        CommandLineCase{{"/SEED"}, "argument(/SEED needs a number from 0 to 9223372036854775807)"},
        CommandLineCase{{"/SEED", "", "a.kl"},
                        "argument(/SEED needs a number from 0 to 9223372036854775807)"},
        CommandLineCase{{"/SEED", "9223372036854775808", "/GUI"},
                        "argument(/SEED needs a number from 0 to 9223372036854775807, not: "
                        "9223372036854775808)"},
        CommandLineCase{{"-s", "-1"},
                        "argument(/SEED needs a number from 0 to 9223372036854775807, not: -1)"},
        CommandLineCase{{"-s", "+1"},
                        "argument(/SEED needs a number from 0 to 9223372036854775807, not: +1)"},
        CommandLineCase{{"-s", " 1"},
                        "argument(/SEED needs a number from 0 to 9223372036854775807, not:  1)"},
        CommandLineCase{{"-s", "0x10"},
                        "argument(/SEED needs a number from 0 to 9223372036854775807, not: 0x10)"},
        CommandLineCase{{"/GUI", "-s", "99999999999999999999999"},
                        "argument(/SEED needs a number from 0 to 9223372036854775807, not: "
                        "99999999999999999999999) gui"},
        // Test patterns add up in order, in every form; a missing one ends the walk.
        CommandLineCase{{"/test", "Adds*", "a.kl"}, "run test=Adds* a.kl"},
        CommandLineCase{{"-k", "A?", "--test", "b", "/TeSt", "c()"}, "run test=A? test=b test=c()"},
        CommandLineCase{{"--test", "/GUI", "a.kl"}, "run test=/GUI a.kl"},
        CommandLineCase{{"-K", "x", "--TEST"}, "run -K x --TEST"},
        CommandLineCase{{"a.kl", "-k", "x", "/TEST"},
                        "argument(Missing test name pattern after /TEST) test=x a.kl"},
        CommandLineCase{{"--test", "", "a.kl"},
                        "argument(Missing test name pattern after --test)"}));

}  // namespace

}  // namespace vorantis
