#include "platform/files.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

ReadOnlyFile::~ReadOnlyFile() {
  if (fd_ >= 0) close(fd_);
}

bool ReadOnlyFile::Open(const std::string& path) {
  if (path.empty()) return false;
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; the type check
  // below refuses it anyway.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return false;
  }
  fd_ = fd;
  size_ = static_cast<std::uint64_t>(info.st_size);
  return true;
}

bool ReadOnlyFile::Read(char* into, std::size_t count) {
  while (count > 0) {
    ssize_t got = read(fd_, into, count);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    into += got;
    count -= static_cast<std::size_t>(got);
  }
  return true;
}

static std::string WithTrailingSlash(std::string dir) {
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

std::string CurrentDirectory() {
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::current_path(ec);
  if (ec) return "";
  return WithTrailingSlash(dir.string());
}

std::string TemporaryDirectory() {
  const char* tmp = std::getenv("TMPDIR");
  std::error_code ec;
  if (tmp && *tmp && std::filesystem::is_directory(tmp, ec)) return WithTrailingSlash(tmp);
  return "/tmp/";
}

// Below this size the ordinary allocator serves better.
constexpr std::size_t kHugePageSize = std::size_t{2} << 20;

FileBuffer::FileBuffer(std::size_t size) {
  if (size >= kHugePageSize) {
    std::size_t rounded = (size + kHugePageSize - 1) / kHugePageSize * kHugePageSize;
    void* block = nullptr;
    if (posix_memalign(&block, kHugePageSize, rounded) != 0) return;
    madvise(block, rounded, MADV_HUGEPAGE);  // only advice: ignored where unsupported
    data_ = static_cast<char*>(block);
  } else {
    data_ = static_cast<char*>(std::malloc(size == 0 ? 1 : size));
  }
}

FileBuffer::~FileBuffer() { std::free(data_); }
