#include "source_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kl {

// Read at once into a buffer of the file's size. O_NONBLOCK: opening a named pipe must not
// wait for a writer (it is refused as no regular file).
bool DiskSources::Read(const std::string& path, std::string& bytes) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  size_t done = 0;
  if (ok) bytes.resize(static_cast<size_t>(st.st_size));
  while (ok && done < bytes.size()) {
    ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) {
      ok = n == 0;  // 0: the file shrank while it was read
      break;
    }
    done += static_cast<size_t>(n);
  }
  close(fd);
  if (!ok) return false;
  bytes.resize(done);
  return true;
}

bool MemorySources::Read(const std::string& path, std::string& bytes) {
  auto it = files_.find(path);
  if (it == files_.end()) return false;
  bytes = it->second;
  return true;
}

static bool StartsWith(const std::string& s, const char* prefix, size_t n) {
  return s.size() >= n && s.compare(0, n, prefix, n) == 0;
}

bool DecodeSourceText(std::string& bytes) {
  if (StartsWith(bytes, "\x00\x00\xFE\xFF", 4) || StartsWith(bytes, "\xFF\xFE", 2) ||
      StartsWith(bytes, "\xFE\xFF", 2))
    return false;
  if (StartsWith(bytes, "\xEF\xBB\xBF", 3)) bytes.erase(0, 3);
  return true;
}

}  // namespace kl
