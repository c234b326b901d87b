#include "source_files.h"

#include <sys/stat.h>
#include <fstream>
#include <sstream>

namespace kl {

bool DiskSources::read(const std::string& path, std::string& bytes) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  bytes = buffer.str();
  files_[path] = bytes;
  return true;
}

bool EmbeddedSources::read(const std::string& path, std::string& bytes) {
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
