#include "executable_image.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdint>
#include <cstring>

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
class Checksum {
 public:
  void Add(const char* data, size_t size) {
    size_t k = 0;
    for (; k + 8 <= size; k += 8) {
      uint64_t word;
      std::memcpy(&word, data + k, 8);
      value_ = (value_ ^ word) * kPrime;
    }
    for (; k < size; ++k) value_ = (value_ ^ static_cast<uint8_t>(data[k])) * kPrime;
  }
  uint64_t Value() const { return value_; }

 private:
  static constexpr uint64_t kPrime = 0x100000001B3ull;
  uint64_t value_ = 0xCBF29CE484222325ull;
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

// The payload after the runtime, then its trailer: the payload's length, its checksum and
// the magic number.
bool WritePayload(int fd, off_t at, const std::string& image) {
  Checksum sum;
  sum.Add(image.data(), image.size());
  uint64_t trailer[2] = {image.size(), sum.Value()};
  char bytes[kTrailerSize];
  std::memcpy(bytes, trailer, sizeof trailer);
  std::memcpy(bytes + sizeof trailer, kMagic, sizeof kMagic);
  return WriteAll(fd, image.data(), image.size(), at) &&
         WriteAll(fd, bytes, sizeof bytes, at + static_cast<off_t>(image.size()));
}

bool WriteFile(int self, const RuntimePart& runtime, int fd, const std::string& image) {
  return CopyRuntime(self, fd, runtime.start, runtime.length) &&
         WriteAll(fd, kProgramRole, sizeof kProgramRole, runtime.role) &&
         WritePayload(fd, runtime.length, image);
}

}  // namespace

bool WriteExecutable(const std::string& target, const std::string& image, std::string& error) {
  if (image.empty()) {
    error = "The checked program cannot be stored in an executable";
    return false;
  }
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
  bool ok = WriteFile(self, runtime, fd, image);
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
