#include "sources/input_files.h"

#include <algorithm>
#include <set>
#include <vector>

#include "platform/directories.h"
#include "sources/path_helpers.h"

namespace vorantis {

namespace {

// A directory given as an input stands for the Korvalang sources at any depth below it.
constexpr std::string_view kSourcePattern = "*.kl";
constexpr std::string_view kAnyDepth = "**";

// How a walk goes: whether "**" passes by hidden directories, as the tools that collect tests
// from a directory do (".git", ".venv"), and where the directories it searched for files go
// (nullptr for nowhere).
struct WalkRules {
  bool skipHidden = false;
  std::vector<std::string>* searched = nullptr;
};

// An entry of the command line or a list file: hidden directories are named, not walked into,
// and the directories searched are kept for a watch.
WalkRules EntryRules(RunSettings& settings) { return {true, &settings.InputDirectories}; }

// Walks the directories that the components of a pattern lead to. Every component but the last
// names one directory as written, or any number of them (also none) where it is "**"; the last
// one matches file names. Directories are taken in name order, the files of one before those
// below it.
class PatternWalk {
 public:
  PatternWalk(std::vector<std::string>& files, std::vector<std::string> parts,
              ScanAbortCheck abortRequested, WalkRules rules = {})
      : files_(files),
        parts_(std::move(parts)),
        abortRequested_(std::move(abortRequested)),
        rules_(rules) {}

  /// Walks `directory` (ending with "/") from component `part` on; true when aborted.
  bool Walk(const std::string& directory, std::size_t part);

 private:
  bool WalkBelow(const std::string& directory, std::size_t part);
  bool OnChain(const FileIdentity& identity) const;
  void Search(const std::string& directory, std::string_view pattern);

  std::vector<std::string>& files_;
  std::vector<std::string> parts_;
  ScanAbortCheck abortRequested_;
  WalkRules rules_;
  std::vector<FileIdentity> chain_;  // directories "**" is below, outermost first
};

bool PatternWalk::Walk(const std::string& directory, std::size_t part) {
  if (part + 1 == parts_.size()) {
    if (abortRequested_(directory)) return true;
    Search(directory, parts_[part]);
    return false;
  }
  if (parts_[part] != kAnyDepth) return Walk(directory + parts_[part] + "/", part + 1);
  return Walk(directory, part + 1) || WalkBelow(directory, part);
}

bool PatternWalk::WalkBelow(const std::string& directory, std::size_t part) {
  FileIdentity identity;
  IdentifyDirectory(directory, &identity);
  chain_.push_back(identity);
  std::vector<DirectoryEntry> entries;
  ListDirectory(directory, "*", &entries);
  bool aborted = false;
  for (const DirectoryEntry& entry : entries) {
    if (!entry.IsDirectory || (rules_.skipHidden && entry.Name.starts_with('.'))) continue;
    const std::string sub = directory + entry.Name + "/";
    // A link back to a directory on the way down would recurse for ever.
    FileIdentity subIdentity;
    if (!IdentifyDirectory(sub, &subIdentity) || OnChain(subIdentity)) continue;
    if ((aborted = Walk(sub, part))) break;
  }
  chain_.pop_back();
  return aborted;
}

// A directory that cannot be read is searched in vain, and kept as none.
void PatternWalk::Search(const std::string& directory, std::string_view pattern) {
  std::vector<DirectoryEntry> entries;
  if (!ListDirectory(directory, pattern, &entries)) return;
  for (const DirectoryEntry& entry : entries)
    if (!entry.IsDirectory) files_.push_back(directory + entry.Name);
  if (rules_.searched && std::ranges::find(*rules_.searched, directory) == rules_.searched->end())
    rules_.searched->push_back(directory);
}

bool PatternWalk::OnChain(const FileIdentity& identity) const {
  return std::find(chain_.begin(), chain_.end(), identity) != chain_.end();
}

bool NeverAbort(const std::string&) { return false; }

// Where the first "**" component of `entry` begins; npos when it has none.
std::size_t FirstAnyDepth(std::string_view entry) {
  for (std::size_t start = 0;;) {
    const std::size_t end = entry.find('/', start);
    if (entry.substr(start, end == std::string_view::npos ? end : end - start) == kAnyDepth)
      return start;
    if (end == std::string_view::npos) return std::string_view::npos;
    start = end + 1;
  }
}

// The components to walk: empty ones dropped, "**/**" as one "**", and a "**" at the end
// standing for every file at any depth.
std::vector<std::string> WalkedParts(std::string_view rest) {
  std::vector<std::string> parts;
  for (std::size_t start = 0; start <= rest.size();) {
    std::size_t end = rest.find('/', start);
    if (end == std::string_view::npos) end = rest.size();
    const std::string_view part = rest.substr(start, end - start);
    if (!part.empty() && !(part == kAnyDepth && !parts.empty() && parts.back() == kAnyDepth))
      parts.emplace_back(part);
    start = end + 1;
  }
  if (!parts.empty() && parts.back() == kAnyDepth) parts.emplace_back("*");
  return parts;
}

// Two "**" of one pattern can reach a file on two ways; it is added once.
void DropRepeats(std::vector<std::string>& files, std::size_t from) {
  std::set<std::string> seen;
  std::vector<std::string> kept;
  for (std::size_t i = from; i < files.size(); ++i) {
    if (seen.insert(files[i]).second) kept.push_back(std::move(files[i]));
  }
  files.resize(from);
  files.insert(files.end(), kept.begin(), kept.end());
}

// The directory part stays as written up to its first "**"; "*" and "?" match only within the
// last component.
void AddPatternFiles(RunSettings& settings, std::string_view entry) {
  std::size_t cut = FirstAnyDepth(entry);
  if (cut == std::string_view::npos) {
    const std::size_t slash = entry.rfind('/');
    cut = slash == std::string_view::npos ? 0 : slash + 1;
  }
  const std::vector<std::string> parts = WalkedParts(entry.substr(cut));
  std::string directory = MakeAbsolutePath(settings.BaseDirectory, entry.substr(0, cut));
  // More parent steps than directories name no directory; "" + "/" would list the root.
  if (directory.empty() || parts.empty()) return;
  if (directory.back() != '/') directory += '/';
  const std::size_t before = settings.InputFiles.size();
  PatternWalk(settings.InputFiles, parts, NeverAbort, EntryRules(settings)).Walk(directory, 0);
  DropRepeats(settings.InputFiles, before);
}

}  // namespace

std::size_t AddInputEntry(RunSettings& settings, std::string_view entry) {
  std::vector<std::string>& files = settings.InputFiles;
  const std::size_t before = files.size();
  if (entry.find_first_of("*?") != std::string_view::npos) {
    AddPatternFiles(settings, entry);
    return files.size() - before;
  }
  std::string path = MakeAbsolutePath(settings.BaseDirectory, entry);
  FileIdentity identity;
  if (path.empty() || !IdentifyDirectory(path, &identity)) {
    files.push_back(path);
    return 1;
  }
  if (path.back() != '/') path += '/';
  PatternWalk(files, {std::string(kAnyDepth), std::string(kSourcePattern)}, NeverAbort,
              EntryRules(settings))
      .Walk(path, 0);
  return files.size() - before;
}

bool ScanDirectory(RunSettings& settings, const std::string& directory, std::string_view pattern,
                   bool recursive, const ScanAbortCheck& abortRequested) {
  std::vector<std::string> parts{std::string(pattern)};
  if (recursive) parts.insert(parts.begin(), std::string(kAnyDepth));
  return PatternWalk(settings.InputFiles, std::move(parts), abortRequested).Walk(directory, 0);
}

}  // namespace vorantis
