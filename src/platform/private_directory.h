#pragma once

#include <string>

#include "descriptor.h"

namespace vorantis {

/// A directory that only this process works in, made inside a shared one (such as the system
/// temporary directory) and removed with everything in it when the object goes. Its name is
/// `prefix`, this process's id, "_" and six random characters; it has mode 0700 and is locked
/// (flock) for as long as the object lives, so that another process can tell a live one from
/// one left behind by a process that has gone, whatever process ids have been reused since.
class PrivateDirectory {
 public:
  PrivateDirectory() = default;
  ~PrivateDirectory() { Remove(); }
  PrivateDirectory(const PrivateDirectory&) = delete;
  PrivateDirectory& operator=(const PrivateDirectory&) = delete;

  /// First removes every directory named like ours (`prefix`, digits, "_" and six characters)
  /// in `parent` (which ends with "/") that belongs to this user and whose lock nobody holds,
  /// and every one named so with a "." in front (one being made) whose process has gone too,
  /// then makes and locks a new one (removing any made before by this object). Returns false,
  /// with nothing made, when that fails.
  bool Create(const std::string& parent, const std::string& prefix);
  /// The directory, ending with "/"; "" when none has been made.
  const std::string& Path() const { return path_; }
  /// Removes the directory and all it holds, never following a symbolic link; harmless when
  /// there is none.
  void Remove();

 private:
  std::string path_;
  FileDescriptor lock_;
};

}  // namespace vorantis
