#pragma once
// The one seam between the entry point and the windows. The core is built without any
// window toolkit; the GUI library supplies CreateProgramWindows (a build without it supplies
// one that always fails).

#include <memory>
#include <string>

#include "driver/run_settings.h"
#include "report/message_sink.h"

/// The windows of one process, for the entry point.
class ProgramWindows {
 public:
  virtual ~ProgramWindows() = default;
  /// The interactive session (start window); returns the process's exit code.
  virtual int StartWindow() = 0;
  /// The sink of a "/GUI" run: the progress window, opened by the run itself. Also shows
  /// message boxes before a run.
  virtual MessageSink& ProgressSink() = 0;
};

/// Connects to the display. Returns nullptr and fills *error when no window can be shown.
/// `settings` must outlive the result.
std::unique_ptr<ProgramWindows> CreateProgramWindows(RunSettings& settings, std::string* error);
