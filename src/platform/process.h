#pragma once

#include <sys/types.h>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "descriptor.h"
#include "line_reader.h"

namespace vorantis {

/// Where a standard stream of a started program goes.
enum class StreamSetup {
  Inherit,  ///< shares Vorantis's own stream
  Pipe,     ///< connected to Vorantis (WriteLine for input, ReadLine for output)
  Null,     ///< /dev/null
};

struct ProcessOptions {
  /// The program and its arguments, passed as they are (no shell). A program name without "/"
  /// is searched in PATH; a relative one with "/" is taken from Vorantis's current directory.
  std::vector<std::string> argv{};
  std::string workingDirectory{};  ///< "" keeps Vorantis's current directory
  StreamSetup input = StreamSetup::Inherit;
  StreamSetup output = StreamSetup::Inherit;
  /// With Pipe (and `output` Pipe), standard error joins the output pipe: what the program
  /// writes to either reaches Vorantis in the order it was written, and nothing the program
  /// leaves behind holds Vorantis's own streams.
  StreamSetup error = StreamSetup::Inherit;
  /// A close-on-exec descriptor that the program alone inherits, under the same number; -1 for
  /// none.
  int handedDescriptor = -1;
  /// "NAME=value" entries that the program's environment holds besides (or instead of an entry
  /// of the same name in) Vorantis's own, and "NAME" for one it must not have: set for one
  /// program only, never in Vorantis, where programs started at once from several threads
  /// would see each other's values.
  std::vector<std::string> environment{};
};

/// How a program ended, as far as is known.
struct ExitStatus {
  enum class Kind { Running, Exited, Signaled };
  Kind kind = Kind::Running;
  int number = 0;  ///< the exit code, or the signal number
};

/// The slices in which a read waits while the program runs, looking in between whether it has
/// ended.
inline constexpr std::chrono::milliseconds kRunningSlice{50};

/// One started program, in a process group of its own that it leads, so that whatever it starts
/// can be ended with it; it is killed outright when Vorantis is (even by SIGKILL), and a
/// termination signal to Vorantis kills its group (platform/termination.h). The system ties that
/// to the thread that called Start: the program is killed too when that thread ends, so a thread
/// that starts programs must outlive them. At most one program per object.
class Process {
 public:
  Process() = default;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process() { Release(); }

  /// Starts the program. Returns false and fills *error when it cannot be started (no such
  /// program, not executable, working directory missing); nothing is left running then.
  bool Start(const ProcessOptions& options, std::string* error);
  /// True between a successful Start and Release.
  bool IsStarted() const { return pid_ > 0; }
  /// Writes `text` as it is to the program's input pipe, in one write where the pipe takes it
  /// whole. False when the program has gone.
  bool Write(std::string_view text);
  /// Writes `line` and one LF to the program's input pipe. False when the program has gone.
  bool WriteLine(std::string_view line);
  /// Closes the input pipe, so the program reads end-of-file.
  void CloseInput() { input_.Close(); }
  /// Reads one line of the output pipe (see LineReader::ReadLine); nothing once it has closed,
  /// nothing once `limit` has passed while the program runs (ReadTimedOut()), and nothing once
  /// the program has ended and the pipe, though still open, has nothing more to give within the
  /// bound of WriterEndBound (OutputAbandoned()). Whatever the program wrote before it ended is
  /// read.
  std::optional<std::string> ReadLine(const Deadline& limit = Deadline(kWaitForever));
  /// Vorantis's end of the output pipe, for reads of its own instead of ReadLine; -1 when the
  /// output is no pipe.
  int OutputDescriptor() const { return output_.Get(); }
  /// True when ReadLine gave up on an output that a process left behind held open.
  bool OutputAbandoned() const { return lines_.Abandoned(); }
  /// True when, at the last Release, a process beyond Vorantis's reach still held the output
  /// pipe open; every process that held it was killed otherwise.
  bool OutputHeldAfterRelease() const { return outputHeld_; }
  /// True when the last ReadLine gave up because its limit passed.
  bool ReadTimedOut() const { return readTimedOut_; }
  /// True while the program has not ended.
  bool IsRunning();
  /// Waits up to `timeout` for the program to end. Returns true when it has ended.
  bool WaitFor(std::chrono::milliseconds timeout);
  /// Ends the program and its process group at once (SIGKILL) and waits for it to go.
  void Kill();
  /// How it ended; Kind::Running while it runs or when it was never started.
  ExitStatus Status() const { return status_; }
  /// Kills whatever is left of the program's process group (the program too, if it still runs)
  /// and whatever it left behind that came back to Vorantis (EndOrphans), closes Vorantis's ends
  /// of its streams and reaps the program: nothing it
  /// started is left running, unless it went beyond Vorantis's reach.
  void Release();

 private:
  bool LearnEnd(bool wait);
  void KillGroup();
  bool WaitBySlices(std::chrono::milliseconds timeout);

  pid_t pid_ = -1;
  ExitStatus status_;
  FileDescriptor input_;
  FileDescriptor output_;
  std::vector<std::string> pipes_;  // PipeName of every pipe the program was given
  LineReader lines_;
  bool readTimedOut_ = false;
  bool outputHeld_ = false;
};

}  // namespace vorantis
