#include "executable_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstring>

namespace kl {
namespace {

constexpr char kMagic[8] = {'K', 'L', 'P', 'R', 'O', 'G', '0', '1'};
constexpr size_t kTrailerSize = 16;

void PutString(std::string& out, const std::string& s) {
  uint64_t n = s.size();
  out.append(reinterpret_cast<const char*>(&n), 8);
  out += s;
}

bool GetString(const std::string& in, size_t& pos, std::string& s) {
  uint64_t n = 0;
  if (pos + 8 > in.size()) return false;
  std::memcpy(&n, in.data() + pos, 8);
  pos += 8;
  if (n > in.size() - pos) return false;
  s.assign(in, pos, n);
  pos += n;
  return true;
}

std::string Serialize(const EmbeddedProgram& p) {
  std::string out;
  const CompileRequest& r = p.request;
  PutString(out, r.mainFile);
  PutString(out, r.includePath);
  PutString(out,
            std::string{static_cast<char>(r.options.unicode), static_cast<char>(r.options.thread),
                        static_cast<char>(r.options.debugger)});
  PutString(out, std::to_string(r.residents.size()));
  for (const std::string& res : r.residents) PutString(out, res);
  PutString(out, std::to_string(p.files.size()));
  for (const auto& [path, text] : p.files) {
    PutString(out, path);
    PutString(out, text);
  }
  return out;
}

bool Deserialize(const std::string& in, EmbeddedProgram& p) {
  size_t pos = 0;
  std::string flags, count;
  CompileRequest& r = p.request;
  if (!GetString(in, pos, r.mainFile) || !GetString(in, pos, r.includePath) ||
      !GetString(in, pos, flags) || flags.size() != 3 || !GetString(in, pos, count))
    return false;
  r.options = {flags[0] != 0, flags[1] != 0, flags[2] != 0};
  for (unsigned long k = std::stoul(count); k > 0; --k) {
    std::string res;
    if (!GetString(in, pos, res)) return false;
    r.residents.push_back(res);
  }
  if (!GetString(in, pos, count)) return false;
  for (unsigned long k = std::stoul(count); k > 0; --k) {
    std::string path, text;
    if (!GetString(in, pos, path) || !GetString(in, pos, text)) return false;
    p.files[path] = text;
  }
  return true;
}

bool ReadAll(int fd, std::string& out) {
  char buf[1 << 16];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) != 0;) {
    if (n < 0) return false;
    out.append(buf, static_cast<size_t>(n));
  }
  return true;
}

// The size of this binary without any embedded program.
bool OwnImage(std::string& image) {
  int fd = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ReadAll(fd, image);
  close(fd);
  if (!ok) return false;
  if (image.size() >= kTrailerSize &&
      std::memcmp(image.data() + image.size() - 8, kMagic, 8) == 0) {
    uint64_t n = 0;
    std::memcpy(&n, image.data() + image.size() - kTrailerSize, 8);
    if (n + kTrailerSize <= image.size()) image.resize(image.size() - kTrailerSize - n);
  }
  return true;
}

}  // namespace

bool WriteExecutable(const std::string& target, const EmbeddedProgram& program,
                     std::string& error) {
  std::string image;
  if (!OwnImage(image)) {
    error = "Cannot read the runtime image";
    return false;
  }
  std::string payload = Serialize(program);
  uint64_t n = payload.size();
  image += payload;
  image.append(reinterpret_cast<const char*>(&n), 8);
  image.append(kMagic, 8);
  unlink(target.c_str());  // a running copy of an old executable keeps its own file
  int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755);
  if (fd < 0) {
    error = "Cannot create the executable: " + target + " (" + std::strerror(errno) + ")";
    return false;
  }
  size_t done = 0;
  while (done < image.size()) {
    ssize_t w = write(fd, image.data() + done, image.size() - done);
    if (w <= 0) {
      close(fd);
      error = "Cannot write the executable: " + target;
      return false;
    }
    done += static_cast<size_t>(w);
  }
  fchmod(fd, 0755);
  if (close(fd) != 0) {
    error = "Cannot write the executable: " + target;
    return false;
  }
  return true;
}

bool ReadEmbeddedProgram(EmbeddedProgram& program) {
  int fd = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char trailer[kTrailerSize];
  off_t size = lseek(fd, 0, SEEK_END);
  bool ok = size >= static_cast<off_t>(kTrailerSize) &&
            pread(fd, trailer, kTrailerSize, size - static_cast<off_t>(kTrailerSize)) ==
                static_cast<ssize_t>(kTrailerSize) &&
            std::memcmp(trailer + 8, kMagic, 8) == 0;
  uint64_t n = 0;
  std::string payload;
  if (ok) {
    std::memcpy(&n, trailer, 8);
    ok = n + kTrailerSize <= static_cast<uint64_t>(size);
  }
  if (ok) {
    payload.resize(n);
    ok = pread(fd, payload.data(), n, size - static_cast<off_t>(kTrailerSize + n)) ==
         static_cast<ssize_t>(n);
  }
  close(fd);
  return ok && Deserialize(payload, program);
}

}  // namespace kl
