/*
 * Wraps the POSIX descriptor calls that reading and writing pipes builds on. Deadline turns a
 * timeout into an end point on a Clock, so a loop of waits can keep asking what is left.
 * FileDescriptor owns one descriptor. WaitReadable and ReadAvailable poll and then read, retrying
 * on EINTR, and WriteAll loops over short writes. WriterEndBound holds what a pipe reader needs
 * once the writer has ended: the grace end set by the first NoteEnd, the bytes counted through
 * Count, and the pipe's capacity, which Wait, GraceOver and AllInHand then consult.
 */
#include "descriptor.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/signal_defaults.h"

namespace vorantis {

namespace {

class SystemSteadyClock : public Clock {
 public:
  std::chrono::steady_clock::time_point Now() const override {
    return std::chrono::steady_clock::now();
  }
};

}  // namespace

const Clock& SteadyClock() {
  static const SystemSteadyClock clock;
  return clock;
}

Deadline::Deadline(std::chrono::milliseconds timeout, const Clock& clock)
    : clock_(&clock), forever_(timeout.count() < 0), end_(clock.Now() + timeout) {}

std::chrono::milliseconds Deadline::Left() const {
  if (forever_) return kWaitForever;
  // Rounded up, so that a wait never ends a fraction of a millisecond early and spins.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(end_ - clock_->Now());
  // A deadline already past gives a negative difference. It is clamped to 0 so that Passed becomes
  // true and poll never gets a negative timeout, which it would treat as forever.
  return std::max(left, std::chrono::milliseconds(0));
}

std::chrono::milliseconds Deadline::Within(std::chrono::milliseconds wait) const {
  // For a wait without limit, Left returns kWaitForever, and std::min would pick that over any
  // `wait`, so `wait` is returned unchanged.
  return forever_ ? wait : std::min(wait, Left());
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    // The descriptor held before is closed first. The self check keeps self-assignment from
    // closing the descriptor it would then take back.
    Close();
    fd_ = other.Take();
  }
  return *this;
}

int FileDescriptor::Take() {
  int fd = fd_;
  fd_ = -1;
  return fd;
}

bool FileDescriptor::Close() {
  // fd_ becomes -1 even when close fails, so the destructor never closes the same number again.
  const bool closed = fd_ < 0 || ::close(fd_) == 0;
  fd_ = -1;
  return closed;
}

bool CreatePipe(FileDescriptor* readEnd, FileDescriptor* writeEnd, std::string* error) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    *error = std::string("cannot create a pipe: ") + std::strerror(errno);
    return false;
  }
  *readEnd = FileDescriptor(ends[0]);
  *writeEnd = FileDescriptor(ends[1]);
  return true;
}

namespace {

// poll() counts a timeout of -1 as "forever"; anything else negative is folded into that.
int PollTimeout(std::chrono::milliseconds timeout) {
  return timeout.count() < 0 ? -1 : static_cast<int>(timeout.count());
}

}  // namespace

int WaitReadable(int fd, std::chrono::milliseconds timeout) {
  // poll skips a negative descriptor, so this waits on `fd` alone.
  return WaitReadable(fd, -1, timeout);
}

int WaitReadable(int first, int second, std::chrono::milliseconds timeout) {
  pollfd entries[] = {{first, POLLIN, 0}, {second, POLLIN, 0}};
  int ready;
  do {
    // After a signal, poll is called again with the same full timeout.
    ready = ::poll(entries, 2, PollTimeout(timeout));
  } while (ready < 0 && errno == EINTR);
  // One or two ready entries both give 1. POLLHUP and POLLERR also make poll count an entry as
  // ready, even though only POLLIN was asked for.
  return ready > 0 ? 1 : ready;
}

ReadResult ReadAvailable(int fd, char* buffer, std::size_t capacity,
                         std::chrono::milliseconds timeout) {
  int ready = WaitReadable(fd, timeout);
  if (ready == 0) return {ReadResult::Kind::TimedOut, 0};
  if (ready < 0) return {ReadResult::Kind::Failed, 0};
  ssize_t count;
  do {
    count = ::read(fd, buffer, capacity);
  } while (count < 0 && errno == EINTR);
  if (count > 0) return {ReadResult::Kind::Data, static_cast<std::size_t>(count)};
  if (count == 0) return {ReadResult::Kind::EndOfFile, 0};
  return {ReadResult::Kind::Failed, 0};
}

bool WriteAll(int fd, const char* data, std::size_t size) {
  // Done before the first write, so a reader that has gone shows up as a failed write (false) and
  // not as a signal.
  IgnoreBrokenPipes();
  while (size > 0) {
    ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    // A return of 0 for a nonzero size counts as failure, so the loop never spins without
    // progress.
    if (written <= 0) return false;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

std::size_t PipeCapacity(int fd) {
  const int capacity = ::fcntl(fd, F_GETPIPE_SZ);
  // fcntl gives -1 for a descriptor that is not a pipe; the 1 MiB bound is then assumed.
  return capacity > 0 ? static_cast<std::size_t>(capacity) : 1024 * 1024;
}

// The capacity is learnt at the end, since the program may have changed it before.
void WriterEndBound::NoteEnd(int fd) {
  // A second call would restart the grace and move readAtEnd_.
  if (graceEnd_) return;
  graceEnd_ = std::chrono::steady_clock::now() + kLeftoverGrace;
  // AllInHand compares the bytes read after this point with capacity_.
  readAtEnd_ = bytesRead_;
  capacity_ = PipeCapacity(fd);
}

std::optional<std::chrono::milliseconds> WriterEndBound::Wait(std::chrono::milliseconds slice,
                                                              const Deadline& limit) const {
  // Before NoteEnd, only the caller's deadline limits the wait.
  if (!graceEnd_) return limit.Within(slice);
  const auto left = *graceEnd_ - std::chrono::steady_clock::now();
  if (left <= std::chrono::steady_clock::duration::zero()) return std::nullopt;
  // Rounded up as in Left: for example, 0.3 ms left of the grace gives a 1 ms wait, not 0.
  return std::min(slice, std::chrono::ceil<std::chrono::milliseconds>(left));
}

bool WriterEndBound::GraceOver() const {
  return graceEnd_ && std::chrono::steady_clock::now() >= *graceEnd_;
}

}  // namespace vorantis
