#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "execution/message_frames.h"
#include "platform/pipe.h"

namespace vorantis {

/// The environment variable that tells a test program which descriptor to write its messages to.
inline constexpr const char* kPipeVariable = "VORANTIS_COMMUNICATION_PIPE";

/// What one read of the result pipe brought.
struct PipeRead {
  enum class Kind {
    Message,    ///< `text` holds a message ("" for a frame of length 0 or below)
    Nothing,    ///< the time-out passed before a whole message arrived
    EndOfFile,  ///< every writer has gone: the program has ended or closed the pipe
    CutShort,   ///< the same, in the middle of a frame; what arrived of it is no message
    Oversized,  ///< the next frame announces more than kMaxFrameLength bytes (`length`)
  };
  Kind kind = Kind::Nothing;
  std::string text;
  std::int32_t length = 0;
};

/// The channel from one launch of a test program to Vorantis: an anonymous pipe whose write end
/// only the program inherits, its descriptor number given to the program in kPipeVariable.
class ResultPipe {
 public:
  ResultPipe() = default;
  ResultPipe(const ResultPipe&) = delete;
  ResultPipe& operator=(const ResultPipe&) = delete;
  ~ResultPipe() { CloseResultPipe(); }

  /// Creates the pipe. False, with *error saying why, when none can be made.
  bool CreateResultPipe(std::string* error);
  /// The program's environment entry kPipeVariable=<number of the write end>
  /// (ProcessOptions::environment); Vorantis's own environment never holds it.
  std::string EnvironmentEntry() const;
  /// The write end to hand to the program (ProcessOptions::handedDescriptor); -1 once released.
  int ChildDescriptor() const { return pipe_.WriteEnd(); }
  /// Drops Vorantis's own copy of the write end; call it right after the program has started,
  /// so that end-of-file means the program has gone.
  void ReleaseChildDescriptor() { pipe_.CloseWriteEnd(); }
  /// The read end, to wait on together with other descriptors; -1 when none is open.
  int ReadDescriptor() const { return pipe_.ReadEnd(); }
  /// Waits up to `timeout` (kWaitForever: without limit) for the next message. Reads in short
  /// slices let a window handle its events in between; a message split across reads is kept.
  /// An oversized frame is not read on: every later call tells of it again.
  PipeRead ReadPipeMessage(std::chrono::milliseconds timeout);
  /// Call once the program is known to have ended; only the first call counts. From then on the
  /// reading is bounded (WriterEndBound): once the grace is over and the pipe's capacity has
  /// been read since, which brings in all the program sent, nothing more is read: the whole
  /// messages already read still come, then Nothing, however much a process it left behind
  /// keeps writing.
  void NoteProgramEnd() { end_.NoteEnd(pipe_.ReadEnd()); }
  /// How long a read may wait now (WriterEndBound::Wait).
  std::optional<std::chrono::milliseconds> ReadWait(std::chrono::milliseconds slice,
                                                    const Deadline& limit) const {
    return end_.Wait(slice, limit);
  }
  /// True while a process holds the write end open (Vorantis's own copy released).
  bool HeldOpen() const;
  /// Closes the pipe; harmless when nothing is open.
  void CloseResultPipe();

 private:
  AnonymousPipe pipe_;
  MessageFrameDecoder frames_;
  bool ended_ = false;
  WriterEndBound end_;
};

}  // namespace vorantis
