#include "driver/watch_mode.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <set>

#include "driver/test_selection.h"
#include "platform/console.h"
#include "platform/directory_watch.h"
#include "platform/termination.h"
#include "platform/text.h"
#include "sources/path_helpers.h"

namespace vorantis {

namespace {

// Long enough for the several writes of one save, short enough to feel at once.
constexpr std::chrono::milliseconds kQuiet{200};

std::string DirectoryOf(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }

// The input file and every file it includes, as the scan of a run reads them.
std::set<std::string> SourcesOf(const std::string& input) {
  std::set<std::string> sources{NormalizePath(input)};
  for (const std::string& file : ScanFileTests(input).sources) sources.insert(NormalizePath(file));
  return sources;
}

bool Stopped() { return TerminationSignal() != 0; }

// One watch from its first run to the signal that ends it.
class Watch {
 public:
  Watch(const RunSettings& settings, const WatchedRuns& runs, std::ostream& console)
      : settings_(settings), runs_(runs), console_(console), inputs_(settings.InputFiles) {}

  int Run();

 private:
  void WatchSources();
  std::vector<std::string> WaitForInputsToRun();
  std::vector<std::string> InputsToRun(const DirectoryChanges& changes);
  bool Reads(const std::string& input, const DirectoryChanges& changes) const;
  void RunAgain(const std::vector<std::string>& inputs);
  void Say(const std::string& line) { PrintLine(console_, ConsoleText(line)); }
  std::string Shown(const std::string& path) const;

  const RunSettings& settings_;
  const WatchedRuns& runs_;
  std::ostream& console_;
  DirectoryWatch watch_;
  std::vector<std::string> inputs_;  ///< as the last run's command line named them
  std::map<std::string, std::set<std::string>> sources_;  ///< of each input file
  std::set<std::string> unwatchable_;                     ///< directories said to be so
};

int Watch::Run() {
  // Made before the first run, so that its handling outlives every run and ends the waits too.
  TerminationSignals signals;
  const int firstRun = runs_.run(settings_);
  std::string error;
  if (!watch_.Usable(&error)) {
    Say("Vorantis: Cannot watch for changes: " + error);
    return firstRun;
  }
  while (!Stopped()) {
    const std::vector<std::string> inputs = WaitForInputsToRun();
    if (!inputs.empty()) RunAgain(inputs);
  }
  return 128 + TerminationSignal();
}

// Sources and includes change from run to run, so they are read again before each wait; a
// directory that is watched already stays so.
void Watch::WatchSources() {
  sources_.clear();
  for (const std::string& input : inputs_) {
    sources_[input] = SourcesOf(input);
    for (const std::string& source : sources_[input]) {
      const std::string directory = DirectoryOf(source);
      if (watch_.Add(directory) || !unwatchable_.insert(directory).second) continue;
      Say("Vorantis: Cannot watch directory: " + Shown(directory));
    }
  }
}

// Changes that concern no input file (a report written next to the tests) are waited past.
std::vector<std::string> Watch::WaitForInputsToRun() {
  WatchSources();
  Say("Vorantis: Watching " + Counted(inputs_.size(), "input file") +
      " and their includes for changes (Ctrl-C ends).");
  std::vector<std::string> inputs;
  while (inputs.empty() && !Stopped()) inputs = InputsToRun(watch_.WaitForChanges(kQuiet, Stopped));
  return inputs;
}

std::vector<std::string> Watch::InputsToRun(const DirectoryChanges& changes) {
  if (Stopped() || (changes.paths.empty() && !changes.unknown)) return {};
  const std::vector<std::string> now = runs_.inputFiles();
  std::vector<std::string> inputs;
  for (const std::string& input : now) {
    const bool isNew = std::ranges::find(inputs_, input) == inputs_.end();
    if (isNew || Reads(input, changes)) inputs.push_back(input);
  }
  inputs_ = now;
  return inputs;
}

bool Watch::Reads(const std::string& input, const DirectoryChanges& changes) const {
  if (changes.unknown) return true;
  const auto sources = sources_.find(input);
  if (sources == sources_.end()) return true;
  return std::ranges::any_of(
      sources->second, [&](const std::string& source) { return changes.paths.contains(source); });
}

void Watch::RunAgain(const std::vector<std::string>& inputs) {
  std::string names;
  for (const std::string& input : inputs) names += (names.empty() ? "" : ", ") + Shown(input);
  Say("Vorantis: Changed, running again: " + names);
  RunSettings again = settings_;
  again.InputFiles = inputs;
  runs_.run(again);
}

std::string Watch::Shown(const std::string& path) const {
  return MakeRelativePath(settings_.BaseDirectory, path);
}

}  // namespace

int WatchAndRun(const RunSettings& settings, const WatchedRuns& runs, std::ostream& console) {
  return Watch(settings, runs, console).Run();
}

}  // namespace vorantis
