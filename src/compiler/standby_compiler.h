#pragma once

#include <chrono>
#include <string>

#include "compiler/compiler_control.h"
#include "platform/process.h"
#include "platform/run_control.h"

namespace vorantis {

/// How long a compiler gets to end by itself before it is killed.
inline constexpr std::chrono::milliseconds kCompilerGrace{2000};

/// The client side of the compiler's standby protocol: request and response lines over the
/// compiler's standard input and output, standard error left to the user's console.
class StandbyCompiler final : public CompilerControl {
 public:
  /// `compilerPath` is started as it is: a bare name is searched in PATH. With `timeoutSeconds`
  /// above 0, a compiler that takes longer over its greeting or a compile request is killed,
  /// and CompilerError() says so. With `control` (which must outlive the object), a wait for
  /// the compiler ends as soon as the run is cancelled: the compiler is killed and the start or
  /// compile fails with CompilerError() "".
  explicit StandbyCompiler(std::string compilerPath, int timeoutSeconds = 0,
                           const RunControl* control = nullptr)
      : path_(std::move(compilerPath)), timeoutSeconds_(timeoutSeconds), control_(control) {}
  ~StandbyCompiler() override { StopCompiler(); }

  bool StartCompiler(const std::string& options) override;
  bool CompileProgram(const std::string& source, const std::string& includeDirectory,
                      const std::string& target, const std::string& threadFlag) override;
  bool IsRunning() override { return process_.IsRunning(); }
  void StopCompiler() override;
  const std::string& CompilerVersion() const override { return version_; }
  const std::string& CompilerError() const override { return error_; }

 private:
  bool CheckGreeting();
  bool FailStart(std::string error);
  void ReadSyntaxErrorDetails();
  void ReadStageMessages();
  void SkipMacroBlock();
  std::string ReadResponse();
  std::optional<std::string> ReadLine();
  void StartClock();
  void NoteHowItEnded();
  void EndProcess();

  std::string path_;
  int timeoutSeconds_;
  const RunControl* control_;
  bool stopped_ = false;  // the last read gave up because the run was cancelled
  Deadline limit_{kWaitForever};
  Process process_;
  std::string version_;
  std::string error_;
};

}  // namespace vorantis
