#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/files.h"

namespace vorantis {

/// Reads a source file in pieces that end after a line feed (the last piece at the end
/// of the file), after any byte-order mark. No statement, comment or constant spans a
/// line end, so the scanner sees the same bytes as with the whole file in one buffer,
/// while a file of any size needs no more memory than its longest line. Each piece has
/// a blank before it and a readable byte after it. The file is open only while a piece is
/// read: the includes scanned between two pieces hold no descriptor of the files around them.
class SourceReader {
 public:
  enum class Status { Ok, CannotRead, NoMemory };

  /// Opens `file` and reads its first piece. Returns CannotRead when the file cannot be
  /// opened or read, NoMemory when no buffer can be had.
  Status Open(const std::string& file);
  /// The next piece, [*begin, *end). Returns false at the end of the file, or when a
  /// read fails, the file was replaced by another one since the last piece, or a line is
  /// too long for memory (then Failure() says which).
  bool Next(const char** begin, const char** end);
  Status Failure() const { return failure_; }
  /// Identity of the opened file.
  FileIdentity Identity() const { return identity_; }

 private:
  bool Fill();
  bool Reopen();
  bool Grow();
  void SkipByteOrderMark();

  std::string path_;
  ReadOnlyFile file_;
  FileIdentity identity_;
  std::uint64_t offset_ = 0;         // of the next byte to read from the file
  std::unique_ptr<char[]> storage_;  // a blank, the data, one spare byte
  std::size_t capacity_ = 0;         // room for data
  std::size_t start_ = 0;            // first byte not yet handed out
  std::size_t filled_ = 0;           // bytes of data in the buffer
  bool endOfFile_ = false;
  Status failure_ = Status::Ok;
};

}  // namespace vorantis
