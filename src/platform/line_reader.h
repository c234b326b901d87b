#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "descriptor.h"

namespace vorantis {

/// Reads LF-terminated lines from a descriptor it does not own, in time linear in what arrives
/// however long the lines are and however they are cut into reads.
class LineReader {
 public:
  explicit LineReader(int fd = -1) : fd_(fd) {}

  /// Waits up to `timeout` for a whole line and returns it without its LF and without any CR
  /// byte. Returns nothing when the time-out passed first, or once the stream has ended: then
  /// the bytes of an unfinished last line come as a line first, and from then on every call
  /// returns nothing at once (Ended()), so no wait outlives the stream.
  std::optional<std::string> ReadLine(std::chrono::milliseconds timeout = kWaitForever);
  /// True once the stream has ended (or failed, or was abandoned).
  bool Ended() const { return ended_; }
  /// Reads nothing more from the descriptor: what has arrived still comes out, then nothing.
  void Abandon() { ended_ = true; }

 private:
  bool Fill(std::chrono::milliseconds timeout);
  std::string TakeLine(std::size_t end);

  int fd_;
  std::string buffer_;
  std::size_t start_ = 0;     // where the first line not yet taken begins in buffer_
  std::size_t searched_ = 0;  // buffer_ holds no LF between start_ and here
  bool ended_ = false;
};

}  // namespace vorantis
