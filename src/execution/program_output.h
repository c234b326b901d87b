#pragma once
// What a test program writes to its standard output and standard error, which reach Vorantis
// through one pipe in the order they were written, cut into the stretches between its messages.

#include <cstddef>
#include <string>
#include <string_view>

namespace vorantis {

/// What the framework writes to standard output right before each message it sends (an
/// application program command, which a terminal does not show). Everything before it was
/// written before that message, however far the reading of the output lags behind the messages.
inline constexpr std::string_view kMessageMark = "\x1B_Vorantis\x1B\\";

/// How much of one stretch of output is kept: its last lines, no more bytes than this.
inline constexpr std::size_t kOutputKeptLines = 100;
inline constexpr std::size_t kOutputKeptBytes = 64 * 1024;

/// The end of one stretch of output, within kOutputKeptLines lines and kOutputKeptBytes bytes;
/// what goes before is only counted, so that a program that writes without end costs no more.
class OutputTail {
 public:
  void Add(std::string_view bytes);
  /// True when nothing was written.
  bool Empty() const { return kept_.empty() && cutBytes_ == 0; }
  /// The kept end, starting at a character boundary.
  const std::string& Kept() const { return kept_; }
  /// A line saying what was cut, such as "[1900 earlier lines (19000 bytes) cut; the last 100
  /// lines, 64 KB at most, are kept]"; "" when nothing was.
  std::string Note() const;

 private:
  void Cut(std::size_t bytes);

  std::string kept_;
  std::size_t lineEnds_ = 0;  // in kept_
  std::size_t cutLineEnds_ = 0;
  std::size_t cutBytes_ = 0;
  bool cutAtLineEnd_ = false;  // the last byte cut ended a line
};

/// Reads a test program's output pipe without ever waiting, and tells its stretches apart by
/// kMessageMark: the reading stops at a mark until the message it stands before has been
/// handled (PassMark). A program whose output carries no marks is read as it comes.
class ProgramOutputReader {
 public:
  explicit ProgramOutputReader(int fd = -1);

  /// Adds what the pipe holds now, no more than its capacity, to `tail`, up to the next mark.
  void Read(OutputTail& tail);
  /// Once the message that a mark stood before has been handled: what came after the mark goes
  /// to `tail`, up to the next mark. Nothing when no mark was reached.
  void PassMark(OutputTail& tail);
  /// At the end of the program: all that is left and what the pipe holds now (no more than its
  /// capacity, also when a process the program left behind writes on), marks dropped.
  void ReadRest(OutputTail& tail);
  /// The descriptor to wait on for more: -1 while the reading stands at a mark, and once the
  /// pipe has ended.
  int WaitDescriptor() const { return atMark_ ? -1 : fd_; }

 private:
  bool TakeUpToMark(OutputTail& tail);
  std::size_t ReadChunk();

  int fd_;
  std::size_t capacity_;  // the most one Read() takes, so that it never holds the launch up
  std::string pending_;   // read, not yet added: after a mark, or what may begin one
  bool atMark_ = false;
};

}  // namespace vorantis
