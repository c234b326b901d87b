#include "line_reader.h"

#include <algorithm>

#include "descriptor.h"

namespace vorantis {

std::optional<std::string> LineReader::ReadLine() {
  for (;;) {
    std::size_t end = pending_.find('\n');
    if (end != std::string::npos) return TakeLine(end);
    if (closed_ || !Fill()) break;
  }
  if (pending_.empty()) return std::nullopt;
  return TakeLine(pending_.size());
}

// Returns false once the stream has ended; the reader stays closed from then on.
bool LineReader::Fill() {
  char chunk[4096];
  ReadResult result =
      fd_ < 0 ? ReadResult{} : ReadAvailable(fd_, chunk, sizeof chunk, kWaitForever);
  if (result.kind != ReadResult::Kind::Data) {
    closed_ = true;
    return false;
  }
  pending_.append(chunk, result.count);
  return true;
}

std::string LineReader::TakeLine(std::size_t end) {
  std::string line = pending_.substr(0, end);
  pending_.erase(0, std::min(end + 1, pending_.size()));
  std::erase(line, '\r');
  return line;
}

}  // namespace vorantis
