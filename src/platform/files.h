#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vorantis {

/// Identity of a file on disk, equal for two paths that reach the same file (through
/// links or different spellings).
struct FileIdentity {
  unsigned long long Device = 0;
  unsigned long long Inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

/// Fills `identity` for the file or directory at `path`, following links. Returns false
/// when it cannot be examined.
bool IdentifyFile(const std::string& path, FileIdentity* identity);

/// A regular file opened for reading; closed when the object goes away.
class ReadOnlyFile {
 public:
  ReadOnlyFile() = default;
  ~ReadOnlyFile();
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  /// Opens `path`. Returns false when it cannot be opened or is not a regular file
  /// (a directory, a FIFO or a device is refused so that reading it never blocks).
  bool Open(const std::string& path);
  /// Size in bytes of the opened file.
  std::uint64_t Size() const { return size_; }
  /// Identity of the opened file.
  FileIdentity Identity() const { return identity_; }
  /// Reads at most `count` bytes from byte `offset` of the file, whatever the current
  /// position; returns how many, 0 at the end of the file, -1 on an error.
  long long ReadSomeAt(char* into, std::size_t count, std::uint64_t offset);
  /// Closes the file; Open may be called again.
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
  FileIdentity identity_;
};

/// Reads what `path` holds to its end into `text`: a regular file, or a pipe, a terminal
/// or a device, which may keep the caller waiting until the writer is done. Returns false
/// when it cannot be opened or read, or is a directory.
bool ReadToEnd(const std::string& path, std::string* text);

/// The process's current directory, ending with "/"; "" when it cannot be found.
std::string CurrentDirectory();

/// The user's cache directory of Vorantis, ending with "/": $VORANTIS_CACHE_DIR, else
/// $XDG_CACHE_HOME/vorantis, else $HOME/.cache/vorantis; "" when none is set (an XDG_CACHE_HOME
/// that is not absolute does not count, as the XDG rules say).
std::string UserCacheDirectory();

/// Writes `text` as the whole content of the file at `path`, made or emptied first (it may be a
/// device or a pipe). False when it cannot be opened or is cut short (a full disk, /dev/full).
bool WriteFileWhole(const std::string& path, std::string_view text);

/// Replaces the file at `path` with `text` in one step: written to a new file beside it, then
/// renamed over it, so that a reader finds the old file or the new one, never a part. The
/// directories missing on the way are made. Returns false, with *error
/// saying why, when it cannot; the old file is then left as it was.
bool ReplaceFileWhole(const std::string& path, std::string_view text, std::string* error);

/// `directory` ending with one "/" ("/" for "").
std::string WithTrailingSlash(std::string directory);

/// $TMPDIR when it is set and names a directory, else "/tmp/"; always ending with "/".
std::string TemporaryDirectory();

}  // namespace vorantis
