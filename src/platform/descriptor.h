#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace vorantis {

/// A wait that has no end; every other negative value means the same.
inline constexpr std::chrono::milliseconds kWaitForever{-1};

/// The monotonic clock that deadlines are measured on; a test gives one that it moves itself.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::chrono::steady_clock::time_point Now() const = 0;
};

/// The system's monotonic clock.
const Clock& SteadyClock();

/// The end of a wait that began now and may last `timeout`, on `clock` (which must outlive the
/// deadline); a wait without limit never ends.
class Deadline {
 public:
  explicit Deadline(std::chrono::milliseconds timeout, const Clock& clock = SteadyClock());
  /// What is left of the wait, never below 0; kWaitForever for a wait without limit.
  std::chrono::milliseconds Left() const;
  /// True once the wait is over; never for a wait without limit.
  bool Passed() const { return Left().count() == 0; }
  /// The shorter of `wait` (not kWaitForever) and what is left.
  std::chrono::milliseconds Within(std::chrono::milliseconds wait) const;

 private:
  const Clock* clock_;
  bool forever_;
  std::chrono::steady_clock::time_point end_;
};

/// Owns one open file descriptor and closes it when it goes.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.Take()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { Close(); }

  /// The descriptor number, or -1 when nothing is open.
  int Get() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }
  /// Gives the descriptor up without closing it; returns it (-1 when none was open).
  int Take();
  /// Closes the descriptor; harmless when nothing is open. False when closing failed (a file
  /// system may report a failed write only then).
  bool Close();

 private:
  int fd_ = -1;
};

/// Opens a pipe with both ends close-on-exec. Returns false and fills *error on failure.
bool CreatePipe(FileDescriptor* readEnd, FileDescriptor* writeEnd, std::string* error);

/// How a bounded read ended.
struct ReadResult {
  enum class Kind { Data, TimedOut, EndOfFile, Failed };
  Kind kind = Kind::Failed;
  std::size_t count = 0;  ///< bytes read when kind is Data (always above 0)
};

/// Waits up to `timeout` until `fd` is readable or its writing side has closed (or, for a
/// process descriptor, the process has ended). Returns 1 then, 0 on time-out, -1 on failure.
int WaitReadable(int fd, std::chrono::milliseconds timeout);

/// The same for two descriptors at once: 1 when either is readable or closed on its writing side.
/// A negative descriptor is left out.
int WaitReadable(int first, int second, std::chrono::milliseconds timeout);

/// Waits up to `timeout` for `fd` to become readable, then reads at most `capacity` bytes.
/// A closed writing side ends the wait at once with EndOfFile; kWaitForever waits without limit.
/// Interrupted system calls are retried.
ReadResult ReadAvailable(int fd, char* buffer, std::size_t capacity,
                         std::chrono::milliseconds timeout);

/// How many bytes the pipe `fd` holds at most; 1 MiB, the most the system usually lets a pipe
/// hold, when that cannot be learnt.
std::size_t PipeCapacity(int fd);

/// How long a pipe is still read for whatever comes once the program writing it has ended:
/// enough for what it wrote last, too short for a process it left behind, holding the pipe
/// open, to hold up the reader.
inline constexpr std::chrono::milliseconds kLeftoverGrace{100};

/// The bound on reading a pipe after the program writing it has ended. For kLeftoverGrace
/// whatever comes is read; after that only what is there already, and no further than the
/// pipe's capacity past the end. Whatever the program wrote before its end was then in the pipe
/// or read already, so that brings in all of it; whatever comes after comes from processes it
/// left behind, which must not keep the reader going for ever.
class WriterEndBound {
 public:
  /// Counts bytes read from the pipe.
  void Count(std::size_t bytes) { bytesRead_ += bytes; }
  /// Notes that the writer has ended; only the first call counts. `fd` is the pipe's read end.
  void NoteEnd(int fd);
  /// How long a read may wait now: `slice` within `limit` while the writer runs; after its end,
  /// `slice` within what is left of the grace; nothing once the grace is over: a read should
  /// then take only what is there already, and when that is nothing, whatever still holds the
  /// pipe open is a process left behind.
  std::optional<std::chrono::milliseconds> Wait(std::chrono::milliseconds slice,
                                                const Deadline& limit) const;
  /// True once the grace is over.
  bool GraceOver() const;
  /// True once the grace is over and the pipe's capacity has been read since the end, which
  /// brings in all the writer sent: nothing more is to be read.
  bool AllInHand() const {
    return graceEnd_ && bytesRead_ - readAtEnd_ >= capacity_ && GraceOver();
  }

 private:
  std::optional<std::chrono::steady_clock::time_point> graceEnd_;
  std::size_t bytesRead_ = 0;
  std::size_t readAtEnd_ = 0;
  std::size_t capacity_ = 0;
};

/// Writes all of `size` bytes to `fd`. Returns false, with errno saying why, when the reader has
/// gone or the write fails; a reader that has gone never raises SIGPIPE in this process.
bool WriteAll(int fd, const char* data, std::size_t size);

}  // namespace vorantis
