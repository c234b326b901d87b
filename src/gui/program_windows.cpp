// The windows behind the entry point: one Qt toolkit for the process, the start window and the
// progress window.

#include "driver/program_windows.h"

#include "progress_window.h"
#include "start_window.h"
#include "toolkit/qt_toolkit.h"

namespace vorantis {
namespace {

class QtProgramWindows : public ProgramWindows {
 public:
  QtProgramWindows(std::unique_ptr<QtToolkit> toolkit, RunSettings& settings)
      : toolkit_(std::move(toolkit)), settings_(settings), progress_(*toolkit_, settings) {}

  int StartWindow() override { return vorantis::StartWindow(*toolkit_, settings_); }
  MessageSink& ProgressSink() override { return progress_; }

 private:
  std::unique_ptr<QtToolkit> toolkit_;
  RunSettings& settings_;
  ProgressWindow progress_;
};

}  // namespace
}  // namespace vorantis

std::unique_ptr<ProgramWindows> CreateProgramWindows(RunSettings& settings, std::string* error) {
  auto toolkit = vorantis::QtToolkit::Create(error);
  if (!toolkit) return nullptr;
  return std::make_unique<vorantis::QtProgramWindows>(std::move(toolkit), settings);
}
