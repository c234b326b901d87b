#include "sources/input_files.h"

#include <vector>

#include "platform/directories.h"
#include "sources/path_helpers.h"

namespace vorantis {

namespace {

void AppendFiles(RunSettings& settings, const std::string& directory, std::string_view pattern) {
  std::vector<DirectoryEntry> entries;
  ListDirectory(directory, pattern, &entries);
  for (const DirectoryEntry& entry : entries) {
    if (!entry.IsDirectory) settings.InputFiles.push_back(directory + entry.Name);
  }
}

}  // namespace

void AddInputEntry(RunSettings& settings, std::string_view entry) {
  if (entry.find_first_of("*?") == std::string_view::npos) {
    settings.InputFiles.push_back(MakeAbsolutePath(settings.BaseDirectory, entry));
    return;
  }
  std::size_t cut = entry.rfind('/');
  std::string_view directoryPart = cut == std::string_view::npos ? "" : entry.substr(0, cut + 1);
  std::string_view pattern = cut == std::string_view::npos ? entry : entry.substr(cut + 1);
  std::string directory = MakeAbsolutePath(settings.BaseDirectory, directoryPart);
  // More parent steps than directories name no directory; "" + "/" would list the root.
  if (directory.empty()) return;
  if (directory.back() != '/') directory += '/';
  AppendFiles(settings, directory, pattern);
}

namespace {

struct DirectoryScan {
  RunSettings& settings;
  std::string_view pattern;
  bool recursive;
  const ScanAbortCheck& abortRequested;
  std::vector<FileIdentity> chain;  // directories being scanned, outermost first

  bool Scan(const std::string& directory, const FileIdentity& identity);
  bool ScanSubdirectories(const std::string& directory);
  bool OnChain(const FileIdentity& identity) const;
};

bool DirectoryScan::Scan(const std::string& directory, const FileIdentity& identity) {
  if (abortRequested(directory)) return true;
  AppendFiles(settings, directory, pattern);
  if (!recursive) return false;
  chain.push_back(identity);
  bool aborted = ScanSubdirectories(directory);
  chain.pop_back();
  return aborted;
}

bool DirectoryScan::ScanSubdirectories(const std::string& directory) {
  std::vector<DirectoryEntry> entries;
  ListDirectory(directory, "*", &entries);
  for (const DirectoryEntry& entry : entries) {
    if (!entry.IsDirectory) continue;
    std::string sub = directory + entry.Name + "/";
    FileIdentity identity;
    // A link back to a directory on the chain would recurse for ever.
    if (!IdentifyDirectory(sub, &identity) || OnChain(identity)) continue;
    if (Scan(sub, identity)) return true;
  }
  return false;
}

bool DirectoryScan::OnChain(const FileIdentity& identity) const {
  for (const FileIdentity& outer : chain) {
    if (outer == identity) return true;
  }
  return false;
}

}  // namespace

bool ScanDirectory(RunSettings& settings, const std::string& directory, std::string_view pattern,
                   bool recursive, const ScanAbortCheck& abortRequested) {
  DirectoryScan scan{settings, pattern, recursive, abortRequested, {}};
  FileIdentity identity;
  IdentifyDirectory(directory, &identity);
  return scan.Scan(directory, identity);
}

}  // namespace vorantis
