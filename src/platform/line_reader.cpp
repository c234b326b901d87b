#include "line_reader.h"

#include <algorithm>

namespace vorantis {

std::optional<std::string> LineReader::ReadLine(std::chrono::milliseconds timeout) {
  const Deadline deadline(timeout);
  for (;;) {
    // Only the bytes that arrived since the last look are searched, so a long line costs
    // its length once, not once per read.
    const std::size_t end = buffer_.find('\n', std::max(start_, searched_));
    if (end != std::string::npos) return TakeLine(end);
    searched_ = buffer_.size();
    if (ended_ || !Fill(deadline.Left()) || deadline.Passed()) break;
  }
  if (!ended_ || start_ == buffer_.size()) return std::nullopt;
  return TakeLine(buffer_.size());
}

// Returns false on a time-out, and once the stream has ended or is abandoned; the reader then
// stays ended.
bool LineReader::Fill(std::chrono::milliseconds timeout) {
  if (end_.AllInHand()) {
    Abandon();
    return false;
  }
  char chunk[65536];
  const ReadResult result =
      fd_ < 0 ? ReadResult{} : ReadAvailable(fd_, chunk, sizeof chunk, timeout);
  if (result.kind == ReadResult::Kind::TimedOut) {
    if (end_.GraceOver()) Abandon();  // nothing there, yet a process left behind holds it open
    return false;
  }
  if (result.kind != ReadResult::Kind::Data) {
    ended_ = true;
    return false;
  }
  // Lines already taken are dropped only once they fill half the buffer, so that many short
  // lines do not move the rest of the buffer once each.
  if (start_ > buffer_.size() / 2) {
    buffer_.erase(0, start_);
    searched_ = std::max(searched_, start_) - start_;
    start_ = 0;
  }
  buffer_.append(chunk, result.count);
  end_.Count(result.count);
  return true;
}

std::string LeftoverNote(std::string_view owner, std::string_view stream, bool stillHeld) {
  const std::string opening = "A process " + std::string(owner) + " left running ";
  if (stillHeld) return opening + "keeps " + std::string(stream) + " open.";
  return opening + "kept " + std::string(stream) + " open and was killed.";
}

std::string LineReader::TakeLine(std::size_t end) {
  std::string line = buffer_.substr(start_, end - start_);
  start_ = std::min(end + 1, buffer_.size());
  std::erase(line, '\r');
  return line;
}

}  // namespace vorantis
