#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "descriptor.h"

namespace vorantis {

/// Reads LF-terminated lines from a descriptor it does not own, in time linear in what arrives
/// however long the lines are and however they are cut into reads.
class LineReader {
 public:
  explicit LineReader(int fd = -1) : fd_(fd) {}

  /// Waits up to `timeout` for a whole line and returns it without its LF and without any CR
  /// byte. Returns nothing when the time-out passed first (also while bytes without a line end
  /// keep coming), or once the stream has ended: then the bytes of an unfinished last line come
  /// as a line first, and from then on every call returns nothing at once (Ended()), so no wait
  /// outlives the stream.
  std::optional<std::string> ReadLine(std::chrono::milliseconds timeout = kWaitForever);
  /// True once the stream has ended (or failed, or was abandoned).
  bool Ended() const { return ended_; }
  /// Reads nothing more from the descriptor: what has arrived still comes out, then nothing.
  void Abandon() { ended_ = abandoned_ = true; }
  /// True when reading stopped though the stream might have gone on: after the writer's end
  /// (NoteWriterEnd), once the grace is over, nothing was there to read or the pipe's capacity
  /// had been read since the end (WriterEndBound).
  bool Abandoned() const { return abandoned_; }
  /// Call once the program writing the stream is known to have ended; only the first call
  /// counts.
  void NoteWriterEnd() { end_.NoteEnd(fd_); }
  /// How long a read may wait now (WriterEndBound::Wait).
  std::optional<std::chrono::milliseconds> ReadWait(std::chrono::milliseconds slice,
                                                    const Deadline& limit) const {
    return end_.Wait(slice, limit);
  }

 private:
  bool Fill(std::chrono::milliseconds timeout);
  std::string TakeLine(std::size_t end);

  int fd_;
  std::string buffer_;
  std::size_t start_ = 0;     // where the first line not yet taken begins in buffer_
  std::size_t searched_ = 0;  // buffer_ holds no LF between start_ and here
  bool ended_ = false;
  bool abandoned_ = false;
  WriterEndBound end_;
};

/// The sentence that tells the user why a stream was given up on (LineReader::Abandoned()): a
/// process that `owner` left running kept `stream` open and was killed, or, when it was beyond
/// reach (`stillHeld`), still keeps it open.
std::string LeftoverNote(std::string_view owner, std::string_view stream, bool stillHeld);

}  // namespace vorantis
