#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace vorantis {

/// A wait that has no end; every other negative value means the same.
inline constexpr std::chrono::milliseconds kWaitForever{-1};

/// The end of a wait that began now and may last `timeout`; a wait without limit never ends.
class Deadline {
 public:
  explicit Deadline(std::chrono::milliseconds timeout);
  /// What is left of the wait, never below 0; kWaitForever for a wait without limit.
  std::chrono::milliseconds Left() const;

 private:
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
  /// Closes the descriptor; harmless when nothing is open.
  void Close();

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

/// Waits up to `timeout` for `fd` to become readable, then reads at most `capacity` bytes.
/// A closed writing side ends the wait at once with EndOfFile; kWaitForever waits without limit.
/// Interrupted system calls are retried.
ReadResult ReadAvailable(int fd, char* buffer, std::size_t capacity,
                         std::chrono::milliseconds timeout);

/// Writes all of `size` bytes to `fd`. Returns false when the reader has gone or the write
/// fails; a reader that has gone never raises SIGPIPE in this process.
bool WriteAll(int fd, const char* data, std::size_t size);

}  // namespace vorantis
