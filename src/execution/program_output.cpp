#include "execution/program_output.h"

#include <algorithm>

#include "platform/descriptor.h"
#include "platform/text.h"

namespace vorantis {

namespace {

// How many bytes at the end of `text` may be the start of a mark that the next read completes.
std::size_t MarkStartAtEnd(std::string_view text) {
  for (std::size_t length = std::min(text.size(), kMessageMark.size() - 1); length > 0; --length)
    if (text.ends_with(kMessageMark.substr(0, length))) return length;
  return 0;
}

}  // namespace

void OutputTail::Add(std::string_view bytes) {
  kept_ += bytes;
  lineEnds_ += static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
  // A last line ended by its line break counts as one line, not two.
  const std::size_t lines = lineEnds_ + (kept_.ends_with('\n') ? 0 : 1);
  if (lines > kOutputKeptLines) {
    std::size_t at = 0;
    for (std::size_t drop = lines - kOutputKeptLines; drop > 0; --drop)
      at = kept_.find('\n', at) + 1;
    Cut(at);
  }
  if (kept_.size() > kOutputKeptBytes) {
    // Cut between characters, so that the kept part stays well-formed where the output was.
    std::size_t at = kept_.size() - kOutputKeptBytes;
    while (at < kept_.size() && IsUtf8Continuation(kept_[at])) ++at;
    Cut(at);
  }
}

void OutputTail::Cut(std::size_t bytes) {
  if (bytes == 0) return;
  const auto ends =
      static_cast<std::size_t>(std::count(kept_.begin(), kept_.begin() + bytes, '\n'));
  lineEnds_ -= ends;
  cutLineEnds_ += ends;
  cutBytes_ += bytes;
  cutAtLineEnd_ = kept_[bytes - 1] == '\n';
  kept_.erase(0, bytes);
}

std::string OutputTail::Note() const {
  if (cutBytes_ == 0) return "";
  std::string note = "[";  // appended: GCC 12 warns falsely of `"[" + std::string(...)`
  // A line cut in the middle counts too.
  const std::size_t lines = cutLineEnds_ + (cutAtLineEnd_ ? 0 : 1);
  note += Counted(lines, "earlier line") + " (" + Counted(cutBytes_, "byte") + ") cut; the last ";
  note += std::to_string(kOutputKeptLines) + " lines, " + std::to_string(kOutputKeptBytes / 1024) +
          " KB at most, are kept]";
  return note;
}

ProgramOutputReader::ProgramOutputReader(int fd)
    : fd_(fd), capacity_(fd >= 0 ? PipeCapacity(fd) : 0) {}

void ProgramOutputReader::Read(OutputTail& tail) {
  if (atMark_ || fd_ < 0) return;
  for (std::size_t read = 0; read < capacity_ && !atMark_;) {
    const std::size_t count = ReadChunk();
    if (count == 0) return;
    read += count;
    atMark_ = TakeUpToMark(tail);
  }
}

void ProgramOutputReader::PassMark(OutputTail& tail) {
  if (atMark_) atMark_ = TakeUpToMark(tail);
}

// Every message has been handled by now, so the marks mean nothing any more.
void ProgramOutputReader::ReadRest(OutputTail& tail) {
  for (std::size_t read = 0;;) {
    while (TakeUpToMark(tail)) {}
    const std::size_t count = fd_ >= 0 && read < capacity_ ? ReadChunk() : 0;
    if (count == 0) break;
    read += count;
  }
  tail.Add(pending_);
  pending_.clear();
  atMark_ = false;
}

// Reads what the pipe holds now into pending_, one buffer at most; 0 when it held nothing or
// has ended.
std::size_t ProgramOutputReader::ReadChunk() {
  char buffer[16384];
  const ReadResult result = ReadAvailable(fd_, buffer, sizeof buffer, std::chrono::milliseconds(0));
  if (result.kind == ReadResult::Kind::EndOfFile || result.kind == ReadResult::Kind::Failed)
    fd_ = -1;
  if (result.kind != ReadResult::Kind::Data) return 0;
  pending_.append(buffer, result.count);
  return result.count;
}

// True when a mark was reached; it is taken away, and what follows it stays pending.
bool ProgramOutputReader::TakeUpToMark(OutputTail& tail) {
  const std::size_t mark = pending_.find(kMessageMark);
  const std::size_t end =
      mark != std::string::npos ? mark : pending_.size() - MarkStartAtEnd(pending_);
  tail.Add(std::string_view(pending_).substr(0, end));
  pending_.erase(0, mark != std::string::npos ? mark + kMessageMark.size() : end);
  return mark != std::string::npos;
}

}  // namespace vorantis
