#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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
  /// Reads exactly `count` bytes from the current position into `into`.
  /// Returns false on a read error or when the file ends early.
  bool Read(char* into, std::size_t count);
  /// Reads at most `count` bytes; returns how many, 0 at the end of the file, -1 on an
  /// error.
  long long ReadSome(char* into, std::size_t count);

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
  FileIdentity identity_;
};

/// The process's current directory, ending with "/"; "" when it cannot be found.
std::string CurrentDirectory();

/// $TMPDIR when it is set and names a directory, else "/tmp/"; always ending with "/".
std::string TemporaryDirectory();
