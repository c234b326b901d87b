/*
 * Lists and identifies directories through std::filesystem and stat. ListDirectory keeps only the
 * names the wildcard matches and sorts them. IdentifyDirectory gives the device and inode pair
 * that FileIdentity compares.
 */
#include "platform/directories.h"

#include <sys/stat.h>
#include <algorithm>
#include <filesystem>

#include "platform/wildcard.h"

namespace vorantis {

bool ListDirectory(const std::string& directory, std::string_view pattern,
                   std::vector<DirectoryEntry>* entries) {
  entries->clear();
  std::error_code ec;
  std::filesystem::directory_iterator it(directory, ec);
  if (ec) return false;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (!MatchesWildcard(name, pattern)) continue;
    std::error_code typeError;
    // A failed type check leaves IsDirectory false instead of failing the whole listing.
    entries->push_back({name, it->is_directory(typeError)});
  }
  if (ec) {
    // An error partway through the iteration drops what was gathered, so false never comes with a
    // partial list.
    entries->clear();
    return false;
  }
  std::sort(entries->begin(), entries->end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.Name < b.Name; });
  return true;
}

bool IdentifyDirectory(const std::string& directory, FileIdentity* identity) {
  struct stat info;
  if (stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  *identity = {info.st_dev, info.st_ino};
  return true;
}

}  // namespace vorantis
