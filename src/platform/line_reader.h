#pragma once

#include <optional>
#include <string>

namespace vorantis {

/// Reads LF-terminated lines from a descriptor it does not own.
class LineReader {
 public:
  explicit LineReader(int fd = -1) : fd_(fd) {}

  /// Blocks until a whole line has arrived and returns it without its LF and without any CR
  /// byte. When the stream closes (or fails), the bytes of an unfinished last line are returned
  /// as a line; after that every call returns nothing at once, so no wait outlives the stream.
  std::optional<std::string> ReadLine();

 private:
  bool Fill();
  std::string TakeLine(std::size_t end);

  int fd_;
  std::string pending_;
  bool closed_ = false;
};

}  // namespace vorantis
