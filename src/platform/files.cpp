#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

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
  identity_ = {info.st_dev, info.st_ino};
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

bool IdentifyFile(const std::string& path, FileIdentity* identity) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return false;
  *identity = {info.st_dev, info.st_ino};
  return true;
}

long long ReadOnlyFile::ReadSome(char* into, std::size_t count) {
  for (;;) {
    ssize_t got = read(fd_, into, count);
    if (got >= 0 || errno != EINTR) return got;
  }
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
