#pragma once

#include <string>

namespace vorantis {

/// The compiler as the test run driver uses it: one standby compiler per compiler variant,
/// started once and asked for one compile after another until it is stopped. StandbyCompiler
/// talks to the real program.
/// No read waits on a compiler that has ended: its output is read on for a moment only, and
/// when a process it left behind held that output open, CompilerError() ends with a line that
/// says so and the process is killed with the compiler.
class CompilerControl {
 public:
  virtual ~CompilerControl() = default;

  /// Starts the compiler in standby mode with `options` (blank-separated) and checks its
  /// greeting. On success it is ready and CompilerVersion() holds its version text. On failure
  /// none is running and CompilerError() says why; it is "" when the program could not be
  /// started at all. A compiler still running from before is stopped first.
  virtual bool StartCompiler(const std::string& options) = 0;

  /// Has the running compiler turn `source` into the executable `target`, looking for include
  /// files in `includeDirectory`; `threadFlag` is "\tTHREAD" or "". On failure CompilerError()
  /// holds the text for the compile-failure record ("Compiler not running." without a compiler).
  /// A path holding a line break is refused before anything is sent.
  virtual bool CompileProgram(const std::string& source, const std::string& includeDirectory,
                              const std::string& target, const std::string& threadFlag) = 0;

  /// True while a started compiler has not ended (by itself, by StopCompiler or by being
  /// killed after a time-out).
  virtual bool IsRunning() = 0;

  /// Ends the compiler; one that has not gone 2000 ms after being asked is killed. Harmless
  /// when none is running.
  virtual void StopCompiler() = 0;

  /// The version text from the last successful start ("" after a failed one).
  virtual const std::string& CompilerVersion() const = 0;
  /// Why the last start or compile failed ("" after a success).
  virtual const std::string& CompilerError() const = 0;
};

}  // namespace vorantis
