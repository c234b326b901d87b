#include "executable_image.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "program_image.h"
#include "runtime_bundle.h"

namespace kl {
namespace {

// The trailer: the payload's length, its checksum and this magic number. The payload is the
// checked program alone: the runtime cannot compile, so an executable carries no sources.
constexpr char kMagic[8] = {'K', 'L', 'P', 'R', 'O', 'G', '0', '4'};
constexpr size_t kTrailerSize = 24;

// Which part a binary plays. The runtime is linked with the first value; WriteExecutable
// writes the second over it in every executable, so that an executable whose trailer is
// damaged is still known for one and reported as damaged, not as a runtime without a program.
// The two differ in most bits: no small damage turns one into the other.
constexpr char kRuntimeRole[8] = {'K', 'L', 'C', 'O', 'M', 'P', 'L', 'R'};
constexpr char kProgramRole[8] = {'k', 'l', 'p', 'r', 'o', 'g', 'r', 'm'};
// Volatile: read from the binary's own bytes at every start, never folded into the code. In
// a section of its own, so that the build finds its place in the file (bundle_runtime.cpp).
[[gnu::section(".klrole"), gnu::used]] volatile char binaryRole[8] = {'K', 'L', 'C', 'O',
                                                                      'M', 'P', 'L', 'R'};

// FNV-1a over the payload, eight bytes a step (the last few one by one): a change of any bit
// changes it, as each step is a bijection of the sum, and a start pays an eighth of the steps.
// The payload may come in parts of any length.
class Checksum {
 public:
  void Add(const char* data, size_t size) {
    for (; held_ > 0 && size > 0; --size) Hold(*data++);
    for (; size >= 8; data += 8, size -= 8) Step(data);
    for (; size > 0; --size) Hold(*data++);
  }
  uint64_t Value() const {
    uint64_t v = value_;
    for (size_t k = 0; k < held_; ++k) v = (v ^ static_cast<uint8_t>(word_[k])) * kPrime;
    return v;
  }

 private:
  static constexpr uint64_t kPrime = 0x100000001B3ull;
  uint64_t value_ = 0xCBF29CE484222325ull;
  char word_[8] = {};
  size_t held_ = 0;  // bytes of word_ waiting for the rest of their word

  void Hold(char byte) {
    word_[held_ % 8] = byte;
    if (++held_ == 8) Step(word_);
  }
  void Step(const char* bytes) {
    uint64_t word;
    std::memcpy(&word, bytes, 8);
    value_ = (value_ ^ word) * kPrime;
    held_ = 0;
  }
};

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
  uint64_t payloadLength = 0, checksum = 0;
  bool hasPayload = false;
};

ImageLayout LayoutOf(int fd) {
  ImageLayout layout;
  char trailer[kTrailerSize];
  struct stat st {};
  layout.size = fstat(fd, &st) == 0 ? st.st_size : 0;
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
  for (size_t k = 0; k < sizeof kRuntimeRole; ++k)
    if (role[k] != kRuntimeRole[k]) return true;
  return false;
}

// Where the runtime lies inside this compiler's own binary (see runtime_bundle.h).
struct RuntimePart {
  off_t start = 0, length = 0, role = 0;
};

bool FindRuntime(int self, RuntimePart& part) {
  struct stat st {};
  char trailer[kBundleTrailerSize];
  if (fstat(self, &st) != 0 || st.st_size < static_cast<off_t>(kBundleTrailerSize) ||
      pread(self, trailer, sizeof trailer, st.st_size - static_cast<off_t>(sizeof trailer)) !=
          static_cast<ssize_t>(sizeof trailer) ||
      std::memcmp(trailer + 24, kBundleMagic, 8) != 0)
    return false;
  uint64_t numbers[3];
  std::memcpy(numbers, trailer, sizeof numbers);
  uint64_t end = static_cast<uint64_t>(st.st_size) - sizeof trailer;
  if (numbers[0] > end || numbers[1] > end - numbers[0] || numbers[2] + 8 > numbers[1])
    return false;
  part = {static_cast<off_t>(numbers[0]), static_cast<off_t>(numbers[1]),
          static_cast<off_t>(numbers[2])};
  return true;
}

// Copies `size` bytes from `at` inside the kernel, never through this process's memory: as a
// shared extent where the file system can share one; across file systems (which
// copy_file_range refuses) with sendfile.
bool CopyRuntime(int from, int to, off_t at, off_t size) {
  off_t in = at, out = 0;
  while (in < at + size) {
    ssize_t n = copy_file_range(from, &in, to, &out, static_cast<size_t>(at + size - in), 0);
    if (n > 0) continue;
    if (n == 0 || (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP))
      return false;
    if (lseek(to, out, SEEK_SET) != out) return false;
    while (in < at + size)
      if (sendfile(to, from, &in, static_cast<size_t>(at + size - in)) <= 0) return false;
  }
  return true;
}

// The program's image after the runtime, sent as it is written, then its trailer: the
// image's length, its checksum and the magic number. False when a write fails, or when the
// program cannot be stored (`stored` false).
bool WritePayload(int fd, off_t at, const Program& program, bool& stored) {
  Checksum sum;
  uint64_t length = 0;
  bool written = true;
  stored = SaveProgramImage(program, [&](std::string_view part) {
    sum.Add(part.data(), part.size());
    written = written && WriteAll(fd, part.data(), part.size(), at + static_cast<off_t>(length));
    length += part.size();
  });
  uint64_t trailer[2] = {length, sum.Value()};
  char bytes[kTrailerSize];
  std::memcpy(bytes, trailer, sizeof trailer);
  std::memcpy(bytes + sizeof trailer, kMagic, sizeof kMagic);
  return stored && written && WriteAll(fd, bytes, sizeof bytes, at + static_cast<off_t>(length));
}

bool WriteFile(int self, const RuntimePart& runtime, int fd, const Program& program, bool& stored) {
  return CopyRuntime(self, fd, runtime.start, runtime.length) &&
         WriteAll(fd, kProgramRole, sizeof kProgramRole, runtime.role) &&
         WritePayload(fd, runtime.length, program, stored);
}

}  // namespace

bool WriteExecutable(const std::string& target, const Program& program, std::string& error) {
  int self = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
  RuntimePart runtime;
  if (self < 0 || !FindRuntime(self, runtime)) {
    error = "Cannot read the runtime that this compiler carries: the compiler is incomplete";
    if (self >= 0) close(self);
    return false;
  }
  unlink(target.c_str());  // a running copy of an old executable keeps its own file
  int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755);
  if (fd < 0) {
    error = "Cannot create the executable: " + target + " (" + std::strerror(errno) + ")";
    close(self);
    return false;
  }
  bool stored = true;
  bool ok = WriteFile(self, runtime, fd, program, stored);
  close(self);
  if (!ok) {
    close(fd);
    unlink(target.c_str());  // no executable is better than one that would run damaged
    error = stored ? "Cannot write the executable: " + target
                   : "The checked program cannot be stored in an executable";
    return false;
  }
  fchmod(fd, 0755);
  if (close(fd) != 0) {
    error = "Cannot write the executable: " + target;
    return false;
  }
  return true;
}

void EmbeddedProgram::Release() {
  if (mapping_) munmap(mapping_, mappingLength_);
  mapping_ = nullptr;
  image_ = {};
}

// The payload is mapped, not read: its pages come from the page cache all at once
// (MAP_POPULATE), with no copy and no fault per page.
EmbeddedState ReadEmbeddedProgram(EmbeddedProgram& program) {
  bool isProgram = IsProgramRole(binaryRole);
  int fd = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return isProgram ? EmbeddedState::kDamaged : EmbeddedState::kNone;
  ImageLayout layout = LayoutOf(fd);
  if (!isProgram && !layout.hasPayload) {
    close(fd);
    return EmbeddedState::kNone;
  }
  if (layout.payloadLength > 0) {
    off_t page = static_cast<off_t>(sysconf(_SC_PAGESIZE));
    off_t from = layout.payloadStart / page * page;
    size_t length = static_cast<size_t>(layout.payloadStart - from) + layout.payloadLength;
    void* map = mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, from);
    if (map != MAP_FAILED) {
      program.mapping_ = map;
      program.mappingLength_ = length;
      program.image_ = {static_cast<const char*>(map) + (layout.payloadStart - from),
                        layout.payloadLength};
    }
  }
  close(fd);
  Checksum sum;
  sum.Add(program.image_.data(), program.image_.size());
  if (!program.image_.empty() && sum.Value() == layout.checksum) return EmbeddedState::kLoaded;
  program.Release();
  return EmbeddedState::kDamaged;
}

}  // namespace kl
