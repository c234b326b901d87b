#pragma once
// The one seam between the entry point and the windows. The core is built without any
// window toolkit; the GUI library supplies CreateProgramWindows (a build without it supplies
// one that always fails).

#include <memory>
#include <string>
#include <string_view>

#include "run/run_listener.h"
#include "run/run_settings.h"

namespace vorantis {

/// The windows of one process, for the entry point.
class ProgramWindows {
 public:
  virtual ~ProgramWindows() = default;
  /// The interactive session (start window); returns the process's exit code.
  virtual int StartWindow() = 0;
  /// The output of a "/GUI" run: the progress window, opened by the run itself.
  virtual RunListener& ProgressListener() = 0;
  /// A modal message box titled "Vorantis 1.1", for problems before a run.
  virtual void ShowMessageBox(std::string_view text) = 0;
};

/// Connects to the display. Returns nullptr and fills *error when no window can be shown.
/// `settings` must outlive the result.
std::unique_ptr<ProgramWindows> CreateProgramWindows(RunSettings& settings, std::string* error);

}  // namespace vorantis
