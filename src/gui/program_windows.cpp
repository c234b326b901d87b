// The windows behind the entry point: one Qt toolkit for the process, the start window and the
// progress window.

#include "program_windows.h"

#include "platform/termination.h"

#include "progress_window.h"
#include "start_window.h"

namespace vorantis {
namespace {

class QtProgramWindows : public ProgramWindows {
 public:
  QtProgramWindows(QtToolkit& toolkit, RunSettings& settings)
      : toolkit_(toolkit), settings_(settings), progress_(toolkit) {
    // A run that a signal stops unwinds only once no window waits for the user any more.
    toolkit_.EndWaitsWhen([] { return TerminationSignal() != 0; });
  }

  int StartWindow(const WindowRun& run) override {
    return vorantis::StartWindow(toolkit_, settings_, run);
  }
  ProgressSurface& Progress() override { return progress_; }
  void ShowMessageBox(std::string_view text) override { progress_.ShowMessageBox(text); }

 private:
  QtToolkit& toolkit_;
  RunSettings& settings_;
  ProgressWindow progress_;
};

// The process's own windows keep their toolkit with them.
class OwningProgramWindows : public ProgramWindows {
 public:
  OwningProgramWindows(std::unique_ptr<QtToolkit> toolkit, RunSettings& settings)
      : toolkit_(std::move(toolkit)), windows_(*toolkit_, settings) {}

  int StartWindow(const WindowRun& run) override { return windows_.StartWindow(run); }
  ProgressSurface& Progress() override { return windows_.Progress(); }
  void ShowMessageBox(std::string_view text) override { windows_.ShowMessageBox(text); }

 private:
  std::unique_ptr<QtToolkit> toolkit_;
  QtProgramWindows windows_;
};

}  // namespace

std::unique_ptr<ProgramWindows> MakeProgramWindows(QtToolkit& toolkit, RunSettings& settings) {
  return std::make_unique<QtProgramWindows>(toolkit, settings);
}

std::unique_ptr<ProgramWindows> MakeOwningProgramWindows(std::unique_ptr<QtToolkit> toolkit,
                                                         RunSettings& settings) {
  return std::make_unique<OwningProgramWindows>(std::move(toolkit), settings);
}

std::unique_ptr<ProgramWindows> CreateProgramWindows(RunSettings& settings, std::string* error) {
  auto toolkit = QtToolkit::Create(error);
  if (!toolkit) return nullptr;
  return MakeOwningProgramWindows(std::move(toolkit), settings);
}

}  // namespace vorantis
