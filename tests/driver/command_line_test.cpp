/*
 * Checks ReadCommandLine over a table of parameter lists. Each case runs in a fresh temporary
 * directory holding list files, sources and an empty directory, with RunSettings filled beforehand
 * with non-default values. Summary then turns the result and the settings into one string, so a
 * case's expected text shows the action, any problem and every setting left non-default. Most
 * expectations show none of the earlier values, so the cases also check that reading resets them.
 */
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
  // Indexed by the integer value of result.Action, so this order must follow the enum's order.
  static const char* const kActions[] = {"run", "help", "version", "listfile", "argument"};
  std::string text = kActions[static_cast<int>(result.Action)];
  // A list file name and a problem both appear in parentheses after the action, as in
  // "listfile(missing.txt)".
  if (!result.ListFile.empty()) text += "(" + result.ListFile + ")";
  if (!result.Problem.empty()) text += "(" + result.Problem + ")";
  // A timeout of 0 means no limit and prints nothing.
  if (s.TimeoutSeconds != 0) text += " timeout=" + std::to_string(s.TimeoutSeconds);
  // Compared with a default-built RunSettings, so the slow limit shows only when it differs from
  // that default, and an explicit 0 does show.
  if (s.SlowSeconds != RunSettings().SlowSeconds) text += " slow=" + std::to_string(s.SlowSeconds);
  // Seed 0 is a valid seed, so whether one was given comes from the result, not from the value.
  if (result.SeedGiven) text += " seed=" + std::to_string(s.Seed);
  // Patterns print in the order they were read, one "test=" each.
  for (const std::string& pattern : s.TestPatterns) text += " test=" + pattern;
  // Settings print in this fixed order whatever order the parameters used: "--junit=r.xml --jobs=2
  // --test=A=B" prints test, then jobs, then junit.
  if (s.ListTests) text += " list";
  for (const std::string& pattern : s.ExcludePatterns) text += " exclude=" + pattern;
  // One job is the default and prints nothing; 0, one per processor core, does print.
  if (s.Jobs != 1) text += " jobs=" + std::to_string(s.Jobs);
  // Shown as index/count, e.g. "shard=1/3", only once a count was set.
  if (s.ShardCount != 0)
    text += " shard=" + std::to_string(s.ShardIndex) + "/" + std::to_string(s.ShardCount);
  // Durations is optional, so an explicit 0, meaning all tests, still prints.
  if (s.Durations) text += " durations=" + std::to_string(*s.Durations);
  // Only a choice other than Auto is shown.
  if (s.Colour != ColourChoice::Auto)
    text += s.Colour == ColourChoice::Always ? " color=always" : " color=never";
  if (!s.TimingsFile.empty()) text += " timings=" + s.TimingsFile;
  if (!s.CoverageFile.empty()) text += " coverage=" + s.CoverageFile;
  if (!s.CoberturaFile.empty()) text += " cobertura=" + s.CoberturaFile;
  if (s.CoverTestFiles) text += " cover-tests";
  if (!s.CompilerPath.empty()) text += " compiler=" + s.CompilerPath;
  if (!s.ReportFile.empty()) text += " report=" + s.ReportFile;
  if (!s.DebugSourceFile.empty()) text += " debug=" + s.DebugSourceFile;
  if (!s.JunitFile.empty()) text += " junit=" + s.JunitFile;
  if (s.GuiMode) text += " gui";
  if (s.Verbose) text += " verbose";
  if (s.HideWarnings) text += " quiet";
  if (s.IgnoreErrors) text += " ignore";
  if (s.RerunFailed) text += " failed";
  if (s.Retries != 0) text += " retries=" + std::to_string(s.Retries);
  for (const std::string& file : s.InputFiles) {
    // Inputs under the temp directory lose its path, so "<dir>sub/c.kl" reads "sub/c.kl"; others
    // print as given.
    text += " " + (file.starts_with(base) ? file.substr(base.size()) : file);
  }
  return text;
}

// One row: the parameters as typed and the Summary text they should produce.
struct CommandLineCase {
  Lines parameters;
  const char* expected;
};

class CommandLineTest : public testing::TestWithParam<CommandLineCase> {};

// Every case starts from the same files and the same stale settings.
TEST_P(CommandLineTest, ReadsOptionsAndFilesInOrder) {
  const CommandLineCase& c = GetParam();
  TempDir dir;
  // The list file holds a comment line starting with ';', a padded name, a blank line and a
  // pattern; the cases read them as b.kl, sub/c.kl and sub/d.kl.
  dir.Write("list.txt", "; comment\n  b.kl  \n\nsub/*.kl\n");
  dir.Write("sub/c.kl", "");
  dir.Write("sub/d.kl", "");
  // A list with a CRLF line end, whose entry x.kl is resolved against the base directory.
  dir.Write("sub/list.txt", "x.kl\r\n");
  // Both patterns match nothing.
  dir.Write("unmatched.txt", "none/*.kl\nsub/*.none\n");
  // A file named like an option, so "-V" is read as a file.
  dir.Write("-V", "");
  // A directory with no sources, for the no-match cases.
  dir.MakeDirectory("empty");
  RunSettings settings;
  // Relative names and patterns resolve against this directory.
  settings.BaseDirectory = dir.Path();
  // Every value set here differs from a freshly built RunSettings, so any that survive reading
  // show in the summary.
  settings.GuiMode = settings.Verbose = settings.IgnoreErrors = settings.HideWarnings = true;
  settings.ReportFile = "stale.html";
  settings.TimeoutSeconds = 9;
  settings.SlowSeconds = 7;
  settings.JunitFile = "stale.xml";
  settings.Seed = 5;
  settings.TestPatterns = {"stale"};
  settings.Jobs = 5;
  settings.ShardIndex = settings.ShardCount = 2;
  settings.ListTests = true;
  settings.ExcludePatterns = {"stale"};
  settings.RerunFailed = true;
  settings.Retries = 3;
  settings.Durations = 3;
  settings.Colour = ColourChoice::Never;
  settings.TimingsFile = "stale.xml";
  settings.CoverageFile = "stale.info";
  settings.CoberturaFile = "stale.xml";
  settings.CoverTestFiles = true;
  Lines parameters = c.parameters;
  for (std::string& p : parameters) {
    // Replaces the five-character "{dir}" prefix with the temp path, so list files can be named by
    // absolute path.
    if (p.starts_with("{dir}")) p = dir.Path() + p.substr(5);
  }
  // Summary reads settings only inside its call, after ReadCommandLine has filled them.
  EXPECT_EQ(Summary(ReadCommandLine(parameters, settings), settings, dir.Path()), c.expected);
}

// Reading the expectations: "run a.kl" is a clean run with one file; "argument(...)" gives the
// first problem, followed by what was read before it, as in "listfile(missing.txt) gui", while
// parameters after the problem are not read. Help and version stop the walk at once but keep files
// read earlier. Options come as /NAME in any case and in dash forms; a later value replaces an
// earlier one, while test and exclude patterns add up.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTest,
    testing::Values(
        CommandLineCase{{"a.kl"}, "run a.kl"},
        CommandLineCase{{"/gui", "/Verbose", "/QUIET", "/ignore"}, "run gui verbose quiet ignore"},
        CommandLineCase{{"-g", "-v", "-q", "-i"}, "run gui verbose quiet ignore"},
        CommandLineCase{{"--gui", "--verbose", "--quiet", "--ignore"},
                        "run gui verbose quiet ignore"},
        // Short and long forms are exact; another parameter that starts with "-" is an unknown
        // option, which ends the walk, unless a file of that name is there.
        CommandLineCase{{"-G", "--GUI"}, "argument(Unknown option: -G)"},
        CommandLineCase{{"-x", "r.xml", "--verbos", "a.kl"},
                        "argument(Unknown option: --verbos) junit=r.xml"},
        CommandLineCase{{"a.kl", "-"}, "argument(Unknown option: -) a.kl"},
        CommandLineCase{{"-V", "a.kl"}, "run -V a.kl"},
        // After "--" every parameter is a file argument; before it, "--" may be an argument.
        CommandLineCase{{"a.kl", "--", "-x", "--", "/GUI"}, "run a.kl -x -- /GUI"},
        CommandLineCase{{"--test", "--", "-v"}, "run test=-- verbose"},
        // A long option that takes an argument takes it after "=" too; the others do not.
        CommandLineCase{{"--junit=r.xml", "--jobs=2", "--test=A=B", "a.kl"},
                        "run test=A=B jobs=2 junit=r.xml a.kl"},
        CommandLineCase{{"--junit", "--jobs=2"}, "run junit=--jobs=2"},
        CommandLineCase{{"--junit="}, "argument(Missing XML file after --junit)"},
        CommandLineCase{{"--jobs=two"},
                        "argument(/JOBS needs a number of files to test at once, from 0 (one per "
                        "processor core) to 64, not: two)"},
        CommandLineCase{{"--verbose=1"}, "argument(Unknown option: --verbose=1)"},
        CommandLineCase{{"--JUNIT=r.xml"}, "argument(Unknown option: --JUNIT=r.xml)"},
        CommandLineCase{{"-x=r.xml"}, "argument(Unknown option: -x=r.xml)"},
        // A directory stands for its sources below it; a pattern or directory that stands for
        // no file is told when no input file is left.
        CommandLineCase{{"sub", "-V"}, "run sub/c.kl sub/d.kl -V"},
        CommandLineCase{{"nothing/*.kl", "empty"}, "argument(No file matches: nothing/*.kl)"},
        CommandLineCase{{"empty"}, "argument(No file matches: empty)"},
        CommandLineCase{{"nothing/*.kl", "a.kl"}, "run a.kl"},
        CommandLineCase{{"/FILES", "{dir}unmatched.txt"}, "argument(No file matches: none/*.kl)"},
        // Listing and leaving out tests.
        CommandLineCase{{"/list", "-e", "A*", "--exclude", "b", "/EXCLUDE", "c()", "--exclude=d"},
                        "run list exclude=A* exclude=b exclude=c() exclude=d"},
        CommandLineCase{{"-l", "--list", "/LIST"}, "run list"},
        CommandLineCase{{"a.kl", "--exclude"},
                        "argument(Missing test name pattern after --exclude) a.kl"},
        CommandLineCase{{"-L"}, "argument(Unknown option: -L)"},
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
        CommandLineCase{{"-T", "5", "--TIMEOUT"}, "argument(Unknown option: -T)"},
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
        CommandLineCase{{"-X", "--JUNIT"}, "argument(Unknown option: -X)"},
        CommandLineCase{{"a.kl", "/JUNIT"}, "argument(Missing XML file after /JUNIT) a.kl"},
        CommandLineCase{{"-x", "", "a.kl"}, "argument(Missing XML file after -x)"},
        // A seed is a number in the toolchain's range: digits only, no sign, blank or other base.
        CommandLineCase{{"/seed", "42", "a.kl"}, "run seed=42 a.kl"},
        CommandLineCase{{"-s", "0"}, "run seed=0"},
        CommandLineCase{{"--seed", "1", "--seed", "9223372036854775807"},
                        "run seed=9223372036854775807"},
        CommandLineCase{{"--SEED", "7"}, "argument(Unknown option: --SEED)"},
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
        CommandLineCase{{"-K", "x", "--TEST"}, "argument(Unknown option: -K)"},
        CommandLineCase{{"a.kl", "-k", "x", "/TEST"},
                        "argument(Missing test name pattern after /TEST) test=x a.kl"},
        CommandLineCase{{"--test", "", "a.kl"}, "argument(Missing test name pattern after --test)"},
        // Files at once: 0 is one per processor core; no run with a bad number.
        CommandLineCase{{"/jobs", "4", "a.kl"}, "run jobs=4 a.kl"},
        CommandLineCase{{"-j", "0", "--jobs", "64"}, "run jobs=64"},
        CommandLineCase{{"--jobs", "3", "-j", "1"}, "run"},
        CommandLineCase{{"-J", "2", "--JOBS"}, "argument(Unknown option: -J)"},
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
        CommandLineCase{{"--SLOW", "6"}, "argument(Unknown option: --SLOW)"},
        CommandLineCase{{"a.kl", "/SLOW"},
                        "argument(/SLOW needs a whole number of seconds (0 for never)) a.kl"},
        CommandLineCase{{"--slow", "soon"},
                        "argument(/SLOW needs a whole number of seconds (0 for never), not: soon)"},
        CommandLineCase{{"--slow", "-1"},
                        "argument(/SLOW needs a whole number of seconds (0 for never), not: -1)"},
        // A share k of n, 1 <= k <= n; the slash and the long form only.
        CommandLineCase{{"/shard", "1/3", "a.kl"}, "run shard=1/3 a.kl"},
        CommandLineCase{{"--shard", "3/3", "--shard", "1/1"}, "run shard=1/1"},
        CommandLineCase{{"-S", "1/2", "--SHARD"}, "argument(Unknown option: -S)"},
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
        // Only what failed last time; a failing test run again: the slash and the long form only.
        CommandLineCase{{"/Failed", "a.kl"}, "run failed a.kl"},
        CommandLineCase{{"--failed", "--retries", "2"}, "run failed retries=2"},
        CommandLineCase{{"/RETRIES", "100", "/retries", "0"}, "run"},
        CommandLineCase{{"--FAILED", "-F"}, "argument(Unknown option: --FAILED)"},
        CommandLineCase{{"--retries"},
                        "argument(/RETRIES needs a number of runs again, from 0 to "
                        "100)"},
        CommandLineCase{{"--retries", "101"},
                        "argument(/RETRIES needs a number of runs again, from 0 to 100, not: 101)"},
        CommandLineCase{{"--retries", "-1"},
                        "argument(/RETRIES needs a number of runs again, from 0 to 100, not: -1)"},
        // The slowest tests after the statistics: a count, 0 for all; slash and long form.
        CommandLineCase{{"/durations", "5", "a.kl"}, "run durations=5 a.kl"},
        CommandLineCase{{"--durations", "0"}, "run durations=0"},
        CommandLineCase{{"-D", "5", "--DURATIONS", "6"}, "argument(Unknown option: -D)"},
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
        CommandLineCase{{"--COLOR", "always", "/colour"}, "argument(Unknown option: --COLOR)"},
        CommandLineCase{{"a.kl", "--color"}, "argument(/COLOR needs auto, always or never) a.kl"},
        CommandLineCase{{"--color", "yes", "a.kl"},
                        "argument(/COLOR needs auto, always or never, not: yes)"},
        CommandLineCase{{"--color", "always "},
                        "argument(/COLOR needs auto, always or never, not: always )"},
        // An earlier run's JUnit file for balanced shares.
        CommandLineCase{{"/timings", "t.xml", "--timings", "u.xml", "a.kl"},
                        "run timings=u.xml a.kl"},
        CommandLineCase{{"-T", "t.xml", "--TIMINGS"}, "argument(Unknown option: -T)"},
        CommandLineCase{{"a.kl", "/TIMINGS"}, "argument(Missing JUnit file after /TIMINGS) a.kl"},
        CommandLineCase{{"--timings", "", "a.kl"}, "argument(Missing JUnit file after --timings)"},
        // Coverage files, and the test files' own lines.
        CommandLineCase{{"/Coverage", "c.info", "/cobertura", "c.xml", "/COVERTESTS", "a.kl"},
                        "run coverage=c.info cobertura=c.xml cover-tests a.kl"},
        CommandLineCase{{"--coverage=c.info", "--cobertura=c.xml", "--cover-tests"},
                        "run coverage=c.info cobertura=c.xml cover-tests"},
        CommandLineCase{{"--COVERAGE", "c.info"}, "argument(Unknown option: --COVERAGE)"},
        CommandLineCase{{"a.kl", "/COVERAGE"}, "argument(Missing lcov file after /COVERAGE) a.kl"},
        CommandLineCase{{"--cobertura="}, "argument(Missing XML file after --cobertura)"}));

}  // namespace

}  // namespace vorantis
