#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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
  /// Reads exactly `count` bytes from the current position into `into`.
  /// Returns false on a read error or when the file ends early.
  bool Read(char* into, std::size_t count);
  /// Reads at most `count` bytes; returns how many, 0 at the end of the file, -1 on an
  /// error.
  long long ReadSome(char* into, std::size_t count);

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

/// The process's current directory, ending with "/"; "" when it cannot be found.
std::string CurrentDirectory();

/// $TMPDIR when it is set and names a directory, else "/tmp/"; always ending with "/".
std::string TemporaryDirectory();

