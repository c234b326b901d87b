#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "platform/descriptor.h"

namespace vorantis {

/// What changed in the watched directories: the full paths of the files written, created,
/// deleted or renamed into or out of them (an editor that writes a new file and renames it over
/// the old one changes the old one's path), each once.
struct DirectoryChanges {
  std::set<std::string> paths;
  /// Changes were lost (the system's queue ran over): anything may have changed.
  bool unknown = false;
};

/// Watches directories with inotify, not files: a file that is replaced is still seen, and so is
/// a new file. Changes that come while nobody waits are kept for the next wait. The watch is not
/// handed to child processes.
class DirectoryWatch {
 public:
  DirectoryWatch();

  /// False, with *error saying why, when the system gives no watch.
  bool Usable(std::string* error) const;
  /// Adds `directory` (ending with "/"); adding one again is harmless. False when it cannot be
  /// watched (it is gone, or the user's limit of watches is reached).
  bool Add(const std::string& directory);
  /// Waits until something changed and then nothing more for `quiet`, so that the several
  /// writes of one save are one change. `stop` is asked at least every `quiet`; when it says
  /// true the wait ends with what came so far (nothing, mostly).
  DirectoryChanges WaitForChanges(std::chrono::milliseconds quiet,
                                  const std::function<bool()>& stop);

 private:
  /// Takes what is queued into `changes`; false when nothing was.
  bool ReadChanges(DirectoryChanges& changes);

  FileDescriptor inotify_;
  int error_ = 0;
  std::map<int, std::string> directories_;  ///< by watch descriptor
};

}  // namespace vorantis
