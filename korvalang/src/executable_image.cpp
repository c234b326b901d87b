#include "executable_image.h"

#include <fcntl.h>
#include <link.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <charconv>
#include <cstring>

namespace kl {
namespace {

// The trailer: the payload's length, its checksum and this magic number.
constexpr char kMagic[8] = {'K', 'L', 'P', 'R', 'O', 'G', '0', '2'};
constexpr size_t kTrailerSize = 24;

// Which part a binary plays. The compiler is linked with the first value; WriteExecutable
// writes the second over it in every executable, so that an executable whose trailer is
// damaged is still known for one and never acts as the compiler with its program's
// arguments. The two differ in most bits: no small damage turns one into the other.
constexpr char kCompilerRole[8] = {'K', 'L', 'C', 'O', 'M', 'P', 'L', 'R'};
constexpr char kProgramRole[8] = {'k', 'l', 'p', 'r', 'o', 'g', 'r', 'm'};
// Volatile: read from the binary's own bytes at every start, never folded into the code.
volatile char binaryRole[8] = {'K', 'L', 'C', 'O', 'M', 'P', 'L', 'R'};

// FNV-1a over the payload: any change of a bit changes it.
class Checksum {
 public:
  void Add(const char* data, size_t size) {
    for (size_t k = 0; k < size; ++k)
      value_ = (value_ ^ static_cast<uint8_t>(data[k])) * 0x100000001B3ull;
  }
  uint64_t Value() const { return value_; }

 private:
  uint64_t value_ = 0xCBF29CE484222325ull;
};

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

// A count written as decimal text; false unless it is one, and no more items than the bytes
// left could hold (each is at least its 8-byte length).
bool GetCount(const std::string& in, size_t& pos, size_t& count) {
  std::string text;
  if (!GetString(in, pos, text)) return false;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  return error == std::errc() && end == text.data() + text.size() && count <= (in.size() - pos) / 8;
}

bool WriteAll(int fd, const char* data, size_t size, off_t at) {
  for (size_t done = 0; done < size;) {
    ssize_t w = pwrite(fd, data + done, size - done, at + static_cast<off_t>(done));
    if (w <= 0) return false;
    done += static_cast<size_t>(w);
  }
  return true;
}

// Writes the embedded program after the runtime: each text as its 8-byte length and its
// bytes, small ones gathered in a buffer, large ones (sources, the checked program) written
// as they are, never copied into one string.
class PayloadWriter {
 public:
  PayloadWriter(int fd, off_t at) : fd_(fd), start_(at), at_(at) {}

  void Put(const std::string& s) {
    uint64_t n = s.size();
    buffer_.append(reinterpret_cast<const char*>(&n), 8);
    if (s.size() < kDirect) {
      buffer_ += s;
      return;
    }
    Flush();
    checksum_.Add(s.data(), s.size());
    Write(s);
  }
  // The trailer: the payload's length, its checksum and the magic number. False when a write
  // failed.
  bool Finish() {
    Flush();
    uint64_t n = static_cast<uint64_t>(at_ - start_);
    uint64_t sum = checksum_.Value();
    buffer_.append(reinterpret_cast<const char*>(&n), 8);
    buffer_.append(reinterpret_cast<const char*>(&sum), 8);
    buffer_.append(kMagic, 8);
    Write(buffer_);
    return ok_;
  }

 private:
  static constexpr size_t kDirect = 1 << 16;
  int fd_;
  off_t start_, at_;
  std::string buffer_;
  Checksum checksum_;
  bool ok_ = true;

  void Write(const std::string& s) {
    ok_ = ok_ && WriteAll(fd_, s.data(), s.size(), at_);
    at_ += static_cast<off_t>(s.size());
  }
  void Flush() {
    checksum_.Add(buffer_.data(), buffer_.size());
    Write(buffer_);
    buffer_.clear();
  }
};

bool WritePayload(int fd, off_t at, const CompileRequest& r,
                  const std::map<std::string, std::string>& files, const std::string& image) {
  PayloadWriter out(fd, at);
  out.Put(r.mainFile);
  out.Put(r.includePath);
  out.Put(std::string{static_cast<char>(r.options.unicode), static_cast<char>(r.options.thread),
                      static_cast<char>(r.options.debugger)});
  out.Put(std::to_string(r.residents.size()));
  for (const std::string& res : r.residents) out.Put(res);
  out.Put(std::to_string(files.size()));
  for (const auto& [path, text] : files) {
    out.Put(path);
    out.Put(text);
  }
  out.Put(image);
  return out.Finish();
}

bool Deserialize(const std::string& in, EmbeddedProgram& p) {
  size_t pos = 0, count = 0;
  std::string flags;
  CompileRequest& r = p.request;
  if (!GetString(in, pos, r.mainFile) || !GetString(in, pos, r.includePath) ||
      !GetString(in, pos, flags) || flags.size() != 3 || !GetCount(in, pos, count))
    return false;
  r.options = {flags[0] != 0, flags[1] != 0, flags[2] != 0};
  for (; count > 0; --count) {
    std::string res;
    if (!GetString(in, pos, res)) return false;
    r.residents.push_back(res);
  }
  if (!GetCount(in, pos, count)) return false;
  for (; count > 0; --count) {
    std::string path, text;
    if (!GetString(in, pos, path) || !GetString(in, pos, text)) return false;
    p.files[path] = text;
  }
  return GetString(in, pos, p.image) && pos == in.size();
}

// The binary open on `fd`: its size, and where the embedded program it carries starts and how
// long it is (0 when it carries none: the runtime alone).
struct ImageLayout {
  off_t size = 0, payloadStart = 0;
  uint64_t payloadLength = 0, checksum = 0;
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
      std::memcmp(trailer + 16, kMagic, 8) != 0)
    return layout;
  uint64_t n = 0;
  std::memcpy(&n, trailer, 8);
  std::memcpy(&layout.checksum, trailer + 8, 8);
  layout.hasPayload = true;
  if (n > static_cast<uint64_t>(layout.size) - kTrailerSize) return layout;
  layout.payloadStart = layout.size - static_cast<off_t>(n + kTrailerSize);
  layout.payloadLength = n;
  return layout;
}

bool IsProgramRole(const volatile char* role) {
  for (size_t k = 0; k < sizeof kCompilerRole; ++k)
    if (role[k] != kCompilerRole[k]) return true;
  return false;
}

// Where binaryRole lies in the binary's file: found through the loaded segment that holds it.
int FindRole(dl_phdr_info* info, size_t, void* place) {
  auto* offset = static_cast<off_t*>(place);
  auto address = reinterpret_cast<uintptr_t>(binaryRole);
  for (int k = 0; k < info->dlpi_phnum; ++k) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[k];
    uintptr_t start = info->dlpi_addr + segment.p_vaddr;
    if (segment.p_type == PT_LOAD && address >= start &&
        address + sizeof binaryRole <= start + segment.p_filesz) {
      *offset = static_cast<off_t>(segment.p_offset + (address - start));
      return 1;
    }
  }
  return 0;
}

bool MarkAsProgram(int fd) {
  off_t offset = -1;
  dl_iterate_phdr(FindRole, &offset);
  return offset >= 0 && WriteAll(fd, kProgramRole, sizeof kProgramRole, offset);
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

bool WriteExecutable(const std::string& target, const CompileRequest& request,
                     const std::map<std::string, std::string>& files, const std::string& image,
                     std::string& error) {
  int self = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
  if (self < 0) {
    error = "Cannot read the runtime image";
    return false;
  }
  off_t runtime = LayoutOf(self).payloadStart;
  unlink(target.c_str());  // a running copy of an old executable keeps its own file
  int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755);
  if (fd < 0) {
    error = "Cannot create the executable: " + target + " (" + std::strerror(errno) + ")";
    close(self);
    return false;
  }
  bool ok = CopyRuntime(self, fd, runtime) && MarkAsProgram(fd) &&
            WritePayload(fd, runtime, request, files, image);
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

EmbeddedState ReadEmbeddedProgram(EmbeddedProgram& program) {
  bool isProgram = IsProgramRole(binaryRole);
  int fd = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return isProgram ? EmbeddedState::kDamaged : EmbeddedState::kNone;
  ImageLayout layout = LayoutOf(fd);
  if (!isProgram && !layout.hasPayload) {
    close(fd);
    return EmbeddedState::kNone;
  }
  std::string payload;
  bool ok = layout.payloadLength > 0;
  if (ok) {
    payload.resize(layout.payloadLength);
    ok = pread(fd, payload.data(), payload.size(), layout.payloadStart) ==
         static_cast<ssize_t>(payload.size());
  }
  close(fd);
  Checksum sum;
  sum.Add(payload.data(), payload.size());
  ok = ok && sum.Value() == layout.checksum && Deserialize(payload, program);
  return ok ? EmbeddedState::kLoaded : EmbeddedState::kDamaged;
}

}  // namespace kl
