#include "driver/watch_mode.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>

#include "driver/test_selection.h"
#include "platform/console.h"
#include "platform/directory_watch.h"
#include "platform/files.h"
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

// A file as a run found it. The news of a change may come after a run that already read the
// change (it was queued meanwhile): the file then still looks as the run found it. A file
// renamed over it is another file, whatever its time and size.
struct Stamp {
  bool exists = false;
  FileIdentity identity{};
  std::filesystem::file_time_type written{};
  std::uintmax_t size = 0;
  bool operator==(const Stamp&) const = default;
};

Stamp StampOf(const std::string& path) {
  Stamp stamp;
  std::error_code error;
  stamp.written = std::filesystem::last_write_time(path, error);
  if (error || !IdentifyFile(path, &stamp.identity)) return {};
  stamp.size = std::filesystem::file_size(path, error);
  stamp.exists = true;
  return stamp;
}

bool Stopped() { return TerminationSignal() != 0; }

// One watch from its first run to the signal that ends it.
class Watch {
 public:
  Watch(const RunSettings& settings, const WatchedRuns& runs, std::ostream& console)
      : settings_(settings), runs_(runs), console_(console), inputs_(settings.InputFiles) {}

  int Run();

 private:
  int RunFiles(const std::vector<std::string>& inputs);
  void Note(const std::string& input);
  void WatchDirectory(const std::string& directory);
  std::vector<std::string> WaitForInputsToRun();
  std::vector<std::string> InputsToRun(const DirectoryChanges& changes);
  bool Changed(const std::string& input, const DirectoryChanges& changes) const;
  void Say(const std::string& line) { PrintLine(console_, ConsoleText(line)); }
  std::string Shown(const std::string& path) const;

  const RunSettings& settings_;
  const WatchedRuns& runs_;
  std::ostream& console_;
  DirectoryWatch watch_;
  std::vector<std::string> inputs_;                       ///< as the command line named them last
  std::map<std::string, std::set<std::string>> sources_;  ///< of each input file run so far
  std::map<std::string, Stamp> stamps_;                   ///< of each source, as run last
  std::set<std::string> unwatchable_;                     ///< directories said to be so
};

int Watch::Run() {
  // Made before the first run, so that its handling outlives every run and ends the waits too.
  TerminationSignals signals;
  std::string error;
  if (!watch_.Usable(&error)) {
    Say("Vorantis: Cannot watch for changes: " + error);
    return runs_.run(settings_);
  }
  for (const std::string& directory : settings_.InputDirectories) WatchDirectory(directory);
  RunFiles(inputs_);
  while (!Stopped()) {
    const std::vector<std::string> inputs = WaitForInputsToRun();
    if (inputs.empty()) continue;
    std::string names;
    for (const std::string& input : inputs) names += (names.empty() ? "" : ", ") + Shown(input);
    Say("Vorantis: Changed, running again: " + names);
    RunFiles(inputs);
  }
  return 128 + TerminationSignal();
}

// The sources are noted before the run reads them, so that a change made while it runs is seen.
int Watch::RunFiles(const std::vector<std::string>& inputs) {
  for (const std::string& input : inputs) Note(input);
  RunSettings settings = settings_;
  settings.InputFiles = inputs;
  return runs_.run(settings);
}

void Watch::Note(const std::string& input) {
  std::set<std::string>& sources = sources_[input] = SourcesOf(input);
  for (const std::string& source : sources) {
    stamps_[source] = StampOf(source);
    WatchDirectory(DirectoryOf(source));
  }
}

// A directory that is watched already stays so; one that cannot be is said once.
void Watch::WatchDirectory(const std::string& directory) {
  if (watch_.Add(directory) || !unwatchable_.insert(directory).second) return;
  Say("Vorantis: Cannot watch directory: " + Shown(directory));
}

// Changes that concern no input file (a report written next to the tests) are waited past.
std::vector<std::string> Watch::WaitForInputsToRun() {
  Say("Vorantis: Watching " + Counted(inputs_.size(), "input file") +
      " and their includes for changes (Ctrl-C ends).");
  std::vector<std::string> inputs;
  while (inputs.empty() && !Stopped()) inputs = InputsToRun(watch_.WaitForChanges(kQuiet, Stopped));
  return inputs;
}

// The input files the command line names now that have not run yet, and those that read a
// changed file.
std::vector<std::string> Watch::InputsToRun(const DirectoryChanges& changes) {
  if (Stopped() || (changes.paths.empty() && !changes.unknown)) return {};
  WatchedInputs now = runs_.inputs();
  inputs_ = std::move(now.files);
  // A directory made since holds the next new input file.
  for (const std::string& directory : now.directories) WatchDirectory(directory);
  std::vector<std::string> inputs;
  std::ranges::copy_if(inputs_, std::back_inserter(inputs), [&](const std::string& input) {
    return !sources_.contains(input) || Changed(input, changes);
  });
  return inputs;
}

bool Watch::Changed(const std::string& input, const DirectoryChanges& changes) const {
  return std::ranges::any_of(sources_.at(input), [&](const std::string& source) {
    return changes.unknown ||
           (changes.paths.contains(source) && StampOf(source) != stamps_.at(source));
  });
}

std::string Watch::Shown(const std::string& path) const {
  return MakeRelativePath(settings_.BaseDirectory, path);
}

}  // namespace

int WatchAndRun(const RunSettings& settings, const WatchedRuns& runs, std::ostream& console) {
  return Watch(settings, runs, console).Run();
}

}  // namespace vorantis
