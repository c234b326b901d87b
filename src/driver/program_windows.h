#pragma once
// The one seam between the entry point and the windows. The core is built without any
// window toolkit; the GUI library supplies CreateProgramWindows (a build without it supplies
// one that always fails).

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "report/progress_surface.h"
#include "run/run_settings.h"

namespace vorantis {

/// Runs the tests that `settings` names, shown in the progress window `window`.
using WindowRun = std::function<void(const RunSettings& settings, ProgressSurface& window)>;

/// The windows of one process, for the entry point.
class ProgramWindows {
 public:
  virtual ~ProgramWindows() = default;
  /// The interactive session (start window), each of whose runs goes through `run`; returns
  /// the process's exit code.
  virtual int StartWindow(const WindowRun& run) = 0;
  /// Where a "/GUI" run is shown: the progress window, opened by the run itself.
  virtual ProgressSurface& Progress() = 0;
  /// A modal message box titled "Vorantis 1.1", for problems before a run.
  virtual void ShowMessageBox(std::string_view text) = 0;
};

/// Connects to the display. Returns nullptr and fills *error when no window can be shown.
/// `settings` must outlive the result.
std::unique_ptr<ProgramWindows> CreateProgramWindows(RunSettings& settings, std::string* error);

}  // namespace vorantis
