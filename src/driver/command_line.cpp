/*
 * Turns the program's parameter list into run settings and an outcome. Each parameter is matched
 * against a table of short and long option forms, with case-insensitive slash forms mapped onto
 * them first; anything that names no option is taken as an input file entry. Options that take an
 * argument read it from a "--name=value" form or from the next parameter, and ApplyOption checks
 * and stores it. A bad argument, a help or version request, or an unreadable list file ends the
 * walk, with CommandLineResult saying why. Two more checks follow once all parameters are read.
 */
#include "driver/command_line.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>

#include "driver/run_seed.h"
#include "driver/run_tests.h"
#include "sources/input_files.h"
#include "sources/list_file.h"
#include "sources/path_helpers.h"

namespace vorantis {

namespace {

enum class OptionId {
  Compiler,
  Gui,
  Verbose,
  Quiet,
  Ignore,
  Report,
  Debug,
  Files,
  Version,
  Help,
  Timeout,
  Junit,
  Seed,
  Test,
  Jobs,
  Shard,
  Slow,
  List,
  Exclude,
  Failed,
  Retries,
  Durations,
  Colour,
  Timings,
  Json,
  Watch,
  Coverage,
  Cobertura,
  CoverTests,
};

// One recognised option: its identity for ApplyOption, its forms as typed, and whether the
// following parameter or an "=value" is taken as its argument.
struct Option {
  OptionId id;
  std::string_view shortForm;  // "" where there is none
  std::string_view longForm;
  bool takesArgument;
};

// In the order the forms are tried.
constexpr Option kOptions[] = {
    {OptionId::Compiler, "-c", "--compiler", true},
    {OptionId::Gui, "-g", "--gui", false},
    {OptionId::Verbose, "-v", "--verbose", false},
    {OptionId::Quiet, "-q", "--quiet", false},
    {OptionId::Ignore, "-i", "--ignore", false},
    {OptionId::Report, "-r", "--report", true},
    {OptionId::Debug, "-d", "--debug", true},
    {OptionId::Files, "-f", "--files", true},
    {OptionId::Version, "", "--version", false},
    {OptionId::Help, "-h", "--help", false},
    {OptionId::Timeout, "-t", "--timeout", true},
    {OptionId::Junit, "-x", "--junit", true},
    {OptionId::Seed, "-s", "--seed", true},
    {OptionId::Test, "-k", "--test", true},
    {OptionId::Jobs, "-j", "--jobs", true},
    {OptionId::Shard, "", "--shard", true},
    {OptionId::Slow, "", "--slow", true},
    {OptionId::List, "-l", "--list", false},
    {OptionId::Exclude, "-e", "--exclude", true},
    {OptionId::Failed, "", "--failed", false},
    {OptionId::Retries, "", "--retries", true},
    {OptionId::Durations, "", "--durations", true},
    {OptionId::Colour, "", "--color", true},
    {OptionId::Timings, "", "--timings", true},
    {OptionId::Json, "", "--json", true},
    {OptionId::Watch, "-w", "--watch", false},
    {OptionId::Coverage, "", "--coverage", true},
    {OptionId::Cobertura, "", "--cobertura", true},
    {OptionId::CoverTests, "", "--cover-tests", false},
};

struct SlashForm {
  std::string_view slash;  // upper case
  std::string_view replacement;
};

// Slash-style names, compared against the whole upper-cased parameter; each is replaced by a form
// that kOptions knows.
constexpr SlashForm kSlashForms[] = {
    {"/COMPILER", "-c"},
    {"/GUI", "-g"},
    {"/VERBOSE", "-v"},
    {"/QUIET", "-q"},
    {"/IGNORE", "-i"},
    {"/REPORT", "-r"},
    {"/DEBUG", "-d"},
    {"/FILES", "-f"},
    {"/VERSION", "--version"},
    {"/?", "-h"},
    {"/HELP", "-h"},
    {"/TIMEOUT", "-t"},
    {"/JUNIT", "-x"},
    {"/SEED", "-s"},
    {"/TEST", "-k"},
    {"/JOBS", "-j"},
    {"/SHARD", "--shard"},
    {"/SLOW", "--slow"},
    {"/LIST", "-l"},
    {"/EXCLUDE", "-e"},
    {"/FAILED", "--failed"},
    {"/RETRIES", "--retries"},
    {"/DURATIONS", "--durations"},
    {"/COLOR", "--color"},
    {"/TIMINGS", "--timings"},
    {"/JSON", "--json"},
    {"/WATCH", "-w"},
    {"/COVERAGE", "--coverage"},
    {"/COBERTURA", "--cobertura"},
    {"/COVERTESTS", "--cover-tests"},
};

// Only an exact whole-parameter match counts, so "/timeout" becomes "-t" but "/TIMEOUT:5" comes
// back unchanged and names no option. The returned view points into kSlashForms or into
// `parameter`, never into the local upper-case copy.
std::string_view WithoutSlashForm(std::string_view parameter) {
  std::string upper(parameter);
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  for (const SlashForm& form : kSlashForms) {
    if (upper == form.slash) return form.replacement;
  }
  return parameter;
}

const Option* FindForm(std::string_view form) {
  for (const Option& option : kOptions) {
    // Each option's long form is checked, and its short form where it has one; the first hit in
    // table order wins.
    if (form == option.longForm || (!option.shortForm.empty() && form == option.shortForm)) {
      return &option;
    }
  }
  return nullptr;
}

// The option a parameter names, as typed, and the value it carries in the "--name=value" form
// of a long option that takes an argument.
struct NamedOption {
  const Option* option = nullptr;
  std::string_view given;
  std::optional<std::string> value;
};

NamedOption FindOption(std::string_view parameter) {
  if (const Option* option = FindForm(WithoutSlashForm(parameter))) return {option, parameter, {}};
  // A direct match keeps the whole parameter as `given`. Otherwise only a "--" long form with '='
  // is split: "--timeout=30" gives Timeout, "--timeout" and "30", while "-t=30" and "--gui=1" name
  // no option.
  const std::size_t equals = parameter.find('=');
  if (!parameter.starts_with("--") || equals == std::string_view::npos) return {};
  const std::string_view name = parameter.substr(0, equals);
  const Option* option = FindForm(name);
  if (!option || !option->takesArgument) return {};
  return {option, name, std::string(parameter.substr(equals + 1))};
}

// A parameter that looks like an option and is none is a typing mistake, not a test file,
// unless a file of that name is there.
bool IsUnknownOption(std::string_view parameter, const RunSettings& settings) {
  // Only parameters starting with '-' are checked, so an unknown slash word becomes a file entry.
  // A broken symlink still counts as existing, since the link itself is looked up, while a failed
  // lookup counts as no file.
  if (!parameter.starts_with('-')) return false;
  std::error_code error;
  const auto status =
      std::filesystem::symlink_status(MakeAbsolutePath(settings.BaseDirectory, parameter), error);
  return !std::filesystem::exists(status);
}

// A whole number: decimal digits only. `number` changes only on success.
bool ReadNumber(std::string_view text, int& number) {
  const char* end = text.data() + text.size();
  int value = 0;
  // The leading-digit test rules out a minus sign, so no accepted number is negative. from_chars
  // then refuses overflow, and the end check refuses trailing text such as "12s".
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return false;
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end) return false;
  number = value;
  return true;
}

// "k/n" with 1 <= k <= n. `index` and `count` change only on success.
bool ReadShard(std::string_view text, int& index, int& count) {
  const std::size_t slash = text.find('/');
  int k = 0, n = 0;
  // Example: "2/4" sets 2 and 4, while "0/4", "5/4" and "2/" fail.
  if (slash == std::string_view::npos || !ReadNumber(text.substr(0, slash), k) ||
      !ReadNumber(text.substr(slash + 1), n) || k < 1 || k > n)
    return false;
  index = k;
  count = n;
  return true;
}

// An option's argument that is not what `need` says ends the walk; the argument is quoted back.
bool Refuse(const std::string& need, const std::string& argument, CommandLineResult& result) {
  result.Action = CommandAction::BadArgument;
  // Example: /TIMEOUT with "abc" gives "/TIMEOUT needs a whole number of seconds, not: abc".
  // Returning false lets callers end the walk in one return statement.
  result.Problem = argument.empty() ? need : need + ", not: " + argument;
  return false;
}

// An option that needs its argument ends the walk without one; `given` is the option as typed.
bool Needs(const std::string& argument, std::string_view given, std::string_view what,
           CommandLineResult& result) {
  // The message names the option as typed, such as "Missing XML file after --junit".
  return !argument.empty() ||
         Refuse("Missing " + std::string(what) + " after " + std::string(given), argument, result);
}

// A file argument or list-file entry; the first one that stands for no file is kept, to be told
// when no input file is left.
void AddEntry(std::string_view entry, RunSettings& settings, CommandLineResult& result) {
  // Only the first entry for which AddInputEntry returns 0 is kept, so the later "No file matches"
  // message names that one.
  if (AddInputEntry(settings, entry) == 0 && result.Unmatched.empty()) result.Unmatched = entry;
}

bool ApplySeed(const std::string& argument, RunSettings& settings, CommandLineResult& result) {
  const std::optional<std::uint64_t> seed = ParseSeed(argument);
  if (!seed)
    return Refuse("/SEED needs a number from 0 to " + std::to_string(kMaxSeed), argument, result);
  // SeedGiven marks that the seed came from the command line rather than from RunSettings'
  // default.
  settings.Seed = *seed;
  result.SeedGiven = true;
  return true;
}

// "auto", "always" or "never", in any letter case. `colour` changes only on success.
bool ReadColourChoice(std::string_view text, ColourChoice& colour) {
  // The comparison is made on a lower-cased copy, so "Always" and "NEVER" are accepted.
  static constexpr std::pair<std::string_view, ColourChoice> kChoices[] = {
      {"auto", ColourChoice::Auto},
      {"always", ColourChoice::Always},
      {"never", ColourChoice::Never}};
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const auto& [word, choice] : kChoices) {
    if (lower == word) {
      colour = choice;
      return true;
    }
  }
  return false;
}

// Applies one option (`given` as typed); returns false when it ends the walk, with `result`
// filled.
bool ApplyOption(OptionId id, std::string_view given, const std::string& argument,
                 RunSettings& settings, CommandLineResult& result) {
  // An option given twice keeps its later value, except for patterns and list-file entries, which
  // accumulate. Version and Help end the walk at once, so later parameters are not read.
  switch (id) {
    case OptionId::Compiler: settings.CompilerPath = argument; break;
    case OptionId::Gui: settings.GuiMode = true; break;
    case OptionId::Verbose: settings.Verbose = true; break;
    case OptionId::Quiet: settings.HideWarnings = true; break;
    case OptionId::Ignore: settings.IgnoreErrors = true; break;
    case OptionId::Report: settings.ReportFile = argument; break;
    case OptionId::Debug: settings.DebugSourceFile = argument; break;
    // Each entry of the list file goes through AddEntry, just like a file named on the command
    // line.
    case OptionId::Files: {
      std::vector<std::string> entries;
      if (!ReadListFile(argument, &entries)) {
        result.Action = CommandAction::ListFileUnreadable;
        result.ListFile = argument;
        return false;
      }
      for (const std::string& entry : entries) AddEntry(entry, settings, result);
      break;
    }
    case OptionId::Timeout:
      if (!ReadNumber(argument, settings.TimeoutSeconds))
        return Refuse("/TIMEOUT needs a whole number of seconds", argument, result);
      break;
    case OptionId::Slow:
      if (!ReadNumber(argument, settings.SlowSeconds))
        return Refuse("/SLOW needs a whole number of seconds (0 for never)", argument, result);
      break;
    case OptionId::Jobs: {
      int jobs = 0;
      // ReadNumber already refuses negatives, so only the upper bound is checked here.
      if (!ReadNumber(argument, jobs) || jobs > kMaxJobs)
        return Refuse(
            "/JOBS needs a number of files to test at once, from 0 (one per "
            "processor core) to " +
                std::to_string(kMaxJobs),
            argument, result);
      settings.Jobs = jobs;
      break;
    }
    case OptionId::Shard:
      // Both shard values are written together, and only when the whole "k/n" is valid.
      if (!ReadShard(argument, settings.ShardIndex, settings.ShardCount))
        return Refuse("/SHARD needs k/n, this run's share k of n, with 1 <= k <= n", argument,
                      result);
      break;
    case OptionId::Durations: {
      int count = 0;
      if (!ReadNumber(argument, count))
        return Refuse("/DURATIONS needs a number of tests to list (0 for all)", argument, result);
      settings.Durations = count;
      break;
    }
    case OptionId::Colour:
      if (!ReadColourChoice(argument, settings.Colour))
        return Refuse("/COLOR needs auto, always or never", argument, result);
      break;
    case OptionId::Timings:
      if (!Needs(argument, given, "JUnit file", result)) return false;
      settings.TimingsFile = argument;
      break;
    case OptionId::Version: result.Action = CommandAction::ShowVersion; return false;
    case OptionId::Help: result.Action = CommandAction::ShowHelp; return false;
    case OptionId::Junit:
      if (!Needs(argument, given, "XML file", result)) return false;
      settings.JunitFile = argument;
      break;
    case OptionId::Seed: return ApplySeed(argument, settings, result);
    case OptionId::Test:
      if (!Needs(argument, given, "test name pattern", result)) return false;
      settings.TestPatterns.push_back(argument);
      break;
    case OptionId::List: settings.ListTests = true; break;
    case OptionId::Exclude:
      if (!Needs(argument, given, "test name pattern", result)) return false;
      settings.ExcludePatterns.push_back(argument);
      break;
    case OptionId::Json:
      if (!Needs(argument, given, "JSON file (or -)", result)) return false;
      settings.JsonFile = argument;
      break;
    case OptionId::Watch: settings.Watch = true; break;
    case OptionId::Coverage:
      if (!Needs(argument, given, "lcov file", result)) return false;
      settings.CoverageFile = argument;
      break;
    case OptionId::Cobertura:
      if (!Needs(argument, given, "XML file", result)) return false;
      settings.CoberturaFile = argument;
      break;
    case OptionId::CoverTests: settings.CoverTestFiles = true; break;
    case OptionId::Failed: settings.RerunFailed = true; break;
    case OptionId::Retries: {
      int retries = 0;
      if (!ReadNumber(argument, retries) || retries > kMaxRetries)
        return Refuse(
            "/RETRIES needs a number of runs again, from 0 to " + std::to_string(kMaxRetries),
            argument, result);
      settings.Retries = retries;
      break;
    }
  }
  return true;
}

}  // namespace

CommandLineResult ReadCommandLine(const std::vector<std::string>& parameters,
                                  RunSettings& settings) {
  // Every switch starts from its default, so that one added later cannot be forgotten here; the
  // process's own directories and the inputs gathered so far stay.
  RunSettings fresh;
  // Only these five fields survive from the caller's settings; switches, seed and patterns return
  // to their defaults on every call.
  fresh.BaseDirectory = std::move(settings.BaseDirectory);
  fresh.TemporaryDirectory = std::move(settings.TemporaryDirectory);
  fresh.FailureRecordDirectory = std::move(settings.FailureRecordDirectory);
  fresh.InputFiles = std::move(settings.InputFiles);
  fresh.InputDirectories = std::move(settings.InputDirectories);
  settings = std::move(fresh);
  CommandLineResult result;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    const std::string& parameter = parameters[i];
    // An empty parameter is skipped. After the first "--", every non-empty parameter, even another
    // "--" or one starting with '-', is a file entry.
    if (parameter.empty()) continue;
    if (!optionsEnded && parameter == "--") {
      optionsEnded = true;
      continue;
    }
    const NamedOption named = optionsEnded ? NamedOption{} : FindOption(parameter);
    // The unknown-option check happens only before "--", and a dash word that names an existing
    // file is taken as that file.
    if (!named.option && !optionsEnded && IsUnknownOption(parameter, settings)) {
      Refuse("Unknown option: " + parameter, "", result);
      return result;
    }
    if (!named.option) {
      AddEntry(parameter, settings, result);
      continue;
    }
    // An option's argument is the next parameter, whatever it looks like.
    std::string argument = named.value.value_or("");
    // With no parameter left, the argument stays empty. A trailing "-t" then fails as "/TIMEOUT
    // needs a whole number of seconds", and a trailing "--junit" fails as "Missing XML file after
    // --junit".
    if (named.option->takesArgument && !named.value && i + 1 < parameters.size())
      argument = parameters[++i];
    if (!ApplyOption(named.option->id, named.given, argument, settings, result)) return result;
  }
  // This refusal comes only when no input file was gathered and some entry matched nothing; with
  // no entries at all, nothing is reported here. When the /WATCH check also applies, its Refuse
  // overwrites Problem, so the /WATCH message is the one left.
  if (settings.InputFiles.empty() && !result.Unmatched.empty())
    Refuse("No file matches: " + result.Unmatched, "", result);
  // Watching waits for the console's Ctrl-C; the progress window has no such end.
  if (settings.Watch && settings.GuiMode) Refuse("/WATCH cannot be used with /GUI", "", result);
  return result;
}

}  // namespace vorantis
