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

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

/// The process's current directory, ending with "/"; "" when it cannot be found.
std::string CurrentDirectory();

/// $TMPDIR when it is set and names a directory, else "/tmp/"; always ending with "/".
std::string TemporaryDirectory();

/// Memory for reading a whole file: `size` bytes, released when the object goes away.
/// Large blocks are asked for in huge pages where the system offers them, which saves
/// most of the cost of touching fresh memory. Data() is null when memory ran out.
class FileBuffer {
 public:
  explicit FileBuffer(std::size_t size);
  ~FileBuffer();
  FileBuffer(const FileBuffer&) = delete;
  FileBuffer& operator=(const FileBuffer&) = delete;
  char* Data() const { return data_; }

 private:
  char* data_ = nullptr;
};
