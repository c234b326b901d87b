#include "executable_image.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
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

bool WriteAll(int fd, const char* data, size_t size, off_t at) {
  for (size_t done = 0; done < size;) {
    ssize_t w = pwrite(fd, data + done, size - done, at + static_cast<off_t>(done));
    if (w <= 0) return false;
    done += static_cast<size_t>(w);
  }
  return true;
}

// The binary open on `fd`: its size, and where the embedded program it carries starts and how
// long it is (0 when it carries none: the runtime alone).
struct ImageLayout {
  off_t size = 0, payloadStart = 0;
  uint64_t payloadLength = 0;
  bool hasPayload = false;
};

ImageLayout LayoutOf(int fd) {
  ImageLayout layout;
  char trailer[kTrailerSize];
  layout.size = lseek(fd, 0, SEEK_END);
  layout.payloadStart = layout.size;
  if (layout.size < static_cast<off_t>(kTrailerSize) ||
      pread(fd, trailer, kTrailerSize, layout.size - static_cast<off_t>(kTrailerSize)) !=
          static_cast<ssize_t>(kTrailerSize) ||
      std::memcmp(trailer + 8, kMagic, 8) != 0)
    return layout;
  uint64_t n = 0;
  std::memcpy(&n, trailer, 8);
  if (n + kTrailerSize > static_cast<uint64_t>(layout.size)) return layout;
  layout.payloadStart = layout.size - static_cast<off_t>(n + kTrailerSize);
  layout.payloadLength = n;
  layout.hasPayload = true;
  return layout;
}

// Copies `size` bytes inside the kernel, never through this process's memory: as a shared
// extent where the file system can share one; across file systems (which copy_file_range
// refuses) with sendfile.
bool CopyRuntime(int from, int to, off_t size) {
  off_t in = 0, out = 0;
  while (in < size) {
    ssize_t n = copy_file_range(from, &in, to, &out, static_cast<size_t>(size - in), 0);
    if (n > 0) continue;
    if (n == 0 || (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP))
      return false;
    if (lseek(to, out, SEEK_SET) != out) return false;
    while (in < size)
      if (sendfile(to, from, &in, static_cast<size_t>(size - in)) <= 0) return false;
  }
  return true;
}

}  // namespace

bool WriteExecutable(const std::string& target, const EmbeddedProgram& program,
                     std::string& error) {
  int self = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
  if (self < 0) {
    error = "Cannot read the runtime image";
    return false;
  }
  off_t runtime = LayoutOf(self).payloadStart;
  std::string tail = Serialize(program);
  uint64_t n = tail.size();
  tail.append(reinterpret_cast<const char*>(&n), 8);
  tail.append(kMagic, 8);
  unlink(target.c_str());  // a running copy of an old executable keeps its own file
  int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755);
  if (fd < 0) {
    error = "Cannot create the executable: " + target + " (" + std::strerror(errno) + ")";
    close(self);
    return false;
  }
  bool ok = CopyRuntime(self, fd, runtime) && WriteAll(fd, tail.data(), tail.size(), runtime);
  close(self);
  if (!ok) {
    close(fd);
    error = "Cannot write the executable: " + target;
    return false;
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
  ImageLayout layout = LayoutOf(fd);
  std::string payload(layout.payloadLength, '\0');
  bool ok = layout.hasPayload && pread(fd, payload.data(), payload.size(), layout.payloadStart) ==
                                     static_cast<ssize_t>(payload.size());
  close(fd);
  return ok && Deserialize(payload, program);
}

}  // namespace kl
