#include "sources/source_reader.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

namespace vorantis {

// Big enough that a piece costs few reads, small enough that the piece is still in the
// cache when the scanner reads it (1 MB pieces measured about 10% slower).
constexpr std::size_t kPieceSize = std::size_t{128} << 10;

SourceReader::Status SourceReader::Open(const std::string& file) {
  path_ = file;
  if (!file_.Open(file)) return Status::CannotRead;
  identity_ = file_.Identity();
  // Small files get a buffer of their own size (a few spare bytes for the sentinels).
  capacity_ = static_cast<std::size_t>(std::min<std::uint64_t>(file_.Size() + 16, kPieceSize));
  storage_.reset(new (std::nothrow) char[capacity_ + 2]);
  if (!storage_) return Status::NoMemory;
  storage_[0] = ' ';
  if (!Fill()) return failure_;
  SkipByteOrderMark();
  return Status::Ok;
}

void SourceReader::SkipByteOrderMark() {
  std::string_view head(storage_.get() + 1, std::min<std::size_t>(filled_, 4));
  if (head.starts_with("\xEF\xBB\xBF")) {
    start_ = 3;
  } else if (head.starts_with(std::string_view("\xFF\xFE\0\0", 4)) ||
             head.starts_with(std::string_view("\0\0\xFE\xFF", 4))) {
    start_ = 4;
  } else if (head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF")) {
    start_ = 2;
  }
}

// Reads until the buffer is full or the file ends, and closes the file again.
bool SourceReader::Fill() {
  char* data = storage_.get() + 1;
  if (!endOfFile_ && filled_ < capacity_ && !Reopen()) return false;
  while (!endOfFile_ && filled_ < capacity_) {
    long long got = file_.ReadSomeAt(data + filled_, capacity_ - filled_, offset_);
    if (got < 0) {
      failure_ = Status::CannotRead;
      return false;
    }
    if (got == 0) endOfFile_ = true;
    filled_ += static_cast<std::size_t>(got);
    offset_ += static_cast<std::uint64_t>(got);
  }
  file_.Close();
  data[filled_] = ' ';
  return true;
}

// The rest of a file must come from the file its start came from.
bool SourceReader::Reopen() {
  if (file_.IsOpen()) return true;
  if (file_.Open(path_) && file_.Identity() == identity_) return true;
  file_.Close();
  failure_ = Status::CannotRead;
  return false;
}

bool SourceReader::Grow() {
  std::size_t larger = capacity_ * 2;
  std::unique_ptr<char[]> storage(new (std::nothrow) char[larger + 2]);
  if (!storage) {
    failure_ = Status::NoMemory;
    return false;
  }
  std::memcpy(storage.get(), storage_.get(), filled_ + 1);
  storage_ = std::move(storage);
  capacity_ = larger;
  return true;
}

bool SourceReader::Next(const char** begin, const char** end) {
  char* data = storage_.get() + 1;
  // Keep what was not handed out yet, at the front.
  std::memmove(data, data + start_, filled_ - start_);
  filled_ -= start_;
  start_ = 0;
  for (;;) {
    if (!Fill()) return false;
    std::string_view bytes(data, filled_);
    std::size_t lastLineFeed = bytes.rfind('\n');
    if (endOfFile_ || lastLineFeed != std::string_view::npos) {
      std::size_t length = endOfFile_ ? filled_ : lastLineFeed + 1;
      if (length == 0) return false;
      *begin = data;
      *end = data + length;
      start_ = length;
      return true;
    }
    if (!Grow()) return false;  // a line longer than the buffer
    data = storage_.get() + 1;
  }
}

}  // namespace vorantis
