/*
 * File access on POSIX descriptors. ReadOnlyFile opens only regular files and reads them by
 * offset, while ReadToEnd reads any file that is not a directory. The directory helpers return
 * paths ending in "/". WriteFileWhole writes in place, whereas ReplaceFileWhole writes a temporary
 * beside the target and renames it over the target, so a failure leaves the target untouched.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/descriptor.h"
#include "platform/system_info.h"

namespace vorantis {

ReadOnlyFile::~ReadOnlyFile() { Close(); }

void ReadOnlyFile::Close() {
  // fd_ is reset, so a second Close or the destructor does nothing.
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

bool ReadOnlyFile::Open(const std::string& path) {
  // Closing first means a failed Open leaves the object closed, not holding the old file.
  Close();
  if (path.empty()) return false;
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; the type check
  // below refuses it anyway.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat info;
  // fstat on the open descriptor checks the file actually opened, even if `path` changed
  // meanwhile.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return false;
  }
  fd_ = fd;
  size_ = static_cast<std::uint64_t>(info.st_size);
  identity_ = {info.st_dev, info.st_ino};
  return true;
}

bool IdentifyFile(const std::string& path, FileIdentity* identity) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return false;
  *identity = {info.st_dev, info.st_ino};
  return true;
}

long long ReadOnlyFile::ReadSomeAt(char* into, std::size_t count, std::uint64_t offset) {
  for (;;) {
    ssize_t got = pread(fd_, into, count, static_cast<off_t>(offset));
    // Only EINTR is retried. A short count is returned as it is, and the caller asks again from
    // offset plus count.
    if (got >= 0 || errno != EINTR) return got;
  }
}

bool ReadToEnd(const std::string& path, std::string* text) {
  if (path.empty()) return false;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info;
  bool readable = fstat(fd, &info) == 0 && !S_ISDIR(info.st_mode);
  text->clear();
  char buffer[65536];
  while (readable) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // 0 is the end of the file and means success. Any other error returns false, with `text`
      // holding what came before it.
      readable = got == 0;
      break;
    }
    text->append(buffer, static_cast<std::size_t>(got));
  }
  close(fd);
  return readable;
}

std::string WithTrailingSlash(std::string dir) {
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
  const std::string tmp(EnvironmentValue("TMPDIR"));
  std::error_code ec;
  if (!tmp.empty() && std::filesystem::is_directory(tmp, ec)) return WithTrailingSlash(tmp);
  return "/tmp/";
}

std::string UserCacheDirectory() {
  if (const std::string own(EnvironmentValue("VORANTIS_CACHE_DIR")); !own.empty())
    return WithTrailingSlash(own);
  // starts_with('/') rejects both an empty and a relative XDG_CACHE_HOME.
  if (const std::string xdg(EnvironmentValue("XDG_CACHE_HOME")); xdg.starts_with('/'))
    return WithTrailingSlash(xdg) + "vorantis/";
  if (const std::string home(EnvironmentValue("HOME")); !home.empty())
    return WithTrailingSlash(home) + ".cache/vorantis/";
  return "";
}

bool WriteFileWhole(const std::string& path, std::string_view text) {
  FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  // Short-circuiting means Close counts only after a full write; otherwise the destructor closes
  // the file.
  return file.IsOpen() && WriteAll(file.Get(), text.data(), text.size()) && file.Close();
}

bool ReplaceFileWhole(const std::string& path, std::string_view text, std::string* error) {
  // For "a/b/c.txt", rfind gives 3 and directory is "a/". With no "/" at all, npos plus 1 wraps to
  // 0, so directory is "" and nothing is made.
  const std::string directory = path.substr(0, path.rfind('/') + 1);
  std::error_code made;
  if (!directory.empty()) {
    std::filesystem::create_directories(directory, made);
    if (made) {
      *error = made.message();
      return false;
    }
  }
  // mkstemp replaces the six X with a unique name and creates the file in the target's own
  // directory.
  std::string temporary = path + ".XXXXXX";
  FileDescriptor file(::mkstemp(temporary.data()));
  if (!file.IsOpen()) {
    *error = std::strerror(errno);
    return false;
  }
  const bool written = WriteAll(file.Get(), text.data(), text.size());
  // errno is saved here because Close below may change it.
  const int writeError = errno;
  file.Close();
  // A failed rename leaves the temporary behind, so it is unlinked on either failure.
  if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
    *error = std::strerror(written ? errno : writeError);
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace vorantis
