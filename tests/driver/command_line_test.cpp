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
  if (s.SlowSeconds != RunSettings().SlowSeconds) text += " slow=" + std::to_string(s.SlowSeconds);
  if (result.SeedGiven) text += " seed=" + std::to_string(s.Seed);
  for (const std::string& pattern : s.TestPatterns) text += " test=" + pattern;
  if (s.Jobs != 1) text += " jobs=" + std::to_string(s.Jobs);
  if (s.ShardCount != 0)
    text += " shard=" + std::to_string(s.ShardIndex) + "/" + std::to_string(s.ShardCount);
  if (s.Durations) text += " durations=" + std::to_string(*s.Durations);
  if (s.Colour != ColourChoice::Auto)
    text += s.Colour == ColourChoice::Always ? " color=always" : " color=never";
  if (!s.TimingsFile.empty()) text += " timings=" + s.TimingsFile;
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
  settings.SlowSeconds = 7;
  settings.JunitFile = "stale.xml";
  settings.Seed = 5;
  settings.TestPatterns = {"stale"};
  settings.Jobs = 5;
  settings.ShardIndex = settings.ShardCount = 2;
  settings.Durations = 3;
  settings.Colour = ColourChoice::Never;
  settings.TimingsFile = "stale.xml";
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
        CommandLineCase{{"--test", "", "a.kl"}, "argument(Missing test name pattern after --test)"},
        // Files at once: 0 is one per processor core; no run with a bad number.
        CommandLineCase{{"/jobs", "4", "a.kl"}, "run jobs=4 a.kl"},
        CommandLineCase{{"-j", "0", "--jobs", "64"}, "run jobs=64"},
        CommandLineCase{{"--jobs", "3", "-j", "1"}, "run"},
        CommandLineCase{{"-J", "2", "--JOBS"}, "run -J 2 --JOBS"},
        CommandLineCase{{"a.kl", "/JOBS"},
                        "argument(/JOBS needs a number of files to test at once, from 0 (one per "
                        "processor core) to 64) a.kl"},
        CommandLineCase{{"-j", "65"},
                        "argument(/JOBS needs a number of files to test at once, from 0 (one per "
                        "processor core) to 64, not: 65)"},
        CommandLineCase{{"-j", "-1"},
                        "argument(/JOBS needs a number of files to test at once, from 0 (one per "
                        "processor core) to 64, not: -1)"},
        CommandLineCase{{"--jobs", "two"},
                        "argument(/JOBS needs a number of files to test at once, from 0 (one per "
                        "processor core) to 64, not: two)"},
        // When a test is said to be slow: the slash and the long form only; 0 for never.
        CommandLineCase{{"/slow", "5", "a.kl"}, "run slow=5 a.kl"},
        CommandLineCase{{"--slow", "0"}, "run slow=0"},
        CommandLineCase{{"-S", "5", "--SLOW", "6"}, "run -S 5 --SLOW 6"},
        CommandLineCase{{"a.kl", "/SLOW"},
                        "argument(/SLOW needs a whole number of seconds (0 for never)) a.kl"},
        CommandLineCase{{"--slow", "soon"},
                        "argument(/SLOW needs a whole number of seconds (0 for never), not: soon)"},
        CommandLineCase{{"--slow", "-1"},
                        "argument(/SLOW needs a whole number of seconds (0 for never), not: -1)"},
        // A share k of n, 1 <= k <= n; the slash and the long form only.
        CommandLineCase{{"/shard", "1/3", "a.kl"}, "run shard=1/3 a.kl"},
        CommandLineCase{{"--shard", "3/3", "--shard", "1/1"}, "run shard=1/1"},
        CommandLineCase{{"-S", "1/2", "--SHARD"}, "run -S 1/2 --SHARD"},
        CommandLineCase{{"a.kl", "/SHARD"},
                        "argument(/SHARD needs k/n, this run's share k of n, with 1 <= k <= n) "
                        "a.kl"},
        CommandLineCase{{"--shard", "0/3"},
                        "argument(/SHARD needs k/n, this run's share k of n, with 1 <= k <= n, "
                        "not: 0/3)"},
        CommandLineCase{{"--shard", "4/3"},
                        "argument(/SHARD needs k/n, this run's share k of n, with 1 <= k <= n, "
                        "not: 4/3)"},
        CommandLineCase{{"--shard", "1/0"},
                        "argument(/SHARD needs k/n, this run's share k of n, with 1 <= k <= n, "
                        "not: 1/0)"},
        CommandLineCase{{"--shard", "x"},
                        "argument(/SHARD needs k/n, this run's share k of n, with 1 <= k <= n, "
                        "not: x)"},
        CommandLineCase{{"--shard", "1/3/5"},
                        "argument(/SHARD needs k/n, this run's share k of n, with 1 <= k <= n, "
                        "not: 1/3/5)"},
        CommandLineCase{{"--shard", "1 /3"},
                        "argument(/SHARD needs k/n, this run's share k of n, with 1 <= k <= n, "
                        "not: 1 /3)"},
        // The slowest tests after the statistics: a count, 0 for all; slash and long form.
        CommandLineCase{{"/durations", "5", "a.kl"}, "run durations=5 a.kl"},
        CommandLineCase{{"--durations", "0"}, "run durations=0"},
        CommandLineCase{{"-D", "5", "--DURATIONS", "6"}, "run -D 5 --DURATIONS 6"},
        CommandLineCase{{"a.kl", "/DURATIONS"},
                        "argument(/DURATIONS needs a number of tests to list (0 for all)) a.kl"},
        CommandLineCase{{"--durations", "-1"},
                        "argument(/DURATIONS needs a number of tests to list (0 for all), not: "
                        "-1)"},
        CommandLineCase{{"--durations", "all"},
                        "argument(/DURATIONS needs a number of tests to list (0 for all), not: "
                        "all)"},
        // Colours: auto, always or never, in any case; nothing else runs.
        CommandLineCase{{"/color", "always", "a.kl"}, "run color=always a.kl"},
        CommandLineCase{{"--color", "NEVER"}, "run color=never"},
        CommandLineCase{{"/COLOR", "never", "--color", "Auto"}, "run"},
        CommandLineCase{{"--COLOR", "always", "/colour"}, "run --COLOR always /colour"},
        CommandLineCase{{"a.kl", "--color"}, "argument(/COLOR needs auto, always or never) a.kl"},
        CommandLineCase{{"--color", "yes", "a.kl"},
                        "argument(/COLOR needs auto, always or never, not: yes)"},
        CommandLineCase{{"--color", "always "},
                        "argument(/COLOR needs auto, always or never, not: always )"},
        // An earlier run's JUnit file for balanced shares.
        CommandLineCase{{"/timings", "t.xml", "--timings", "u.xml", "a.kl"},
                        "run timings=u.xml a.kl"},
        CommandLineCase{{"-T", "t.xml", "--TIMINGS"}, "run -T t.xml --TIMINGS"},
        CommandLineCase{{"a.kl", "/TIMINGS"}, "argument(Missing JUnit file after /TIMINGS) a.kl"},
        CommandLineCase{{"--timings", "", "a.kl"},
                        "argument(Missing JUnit file after --timings)"}));

}  // namespace

}  // namespace vorantis
