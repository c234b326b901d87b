#pragma once
// The interactive use of the program: the start window with its saved choices, the scan of a
// sources directory in the scanning window, and runs in the progress window.

#include <memory>
#include <string>

#include "dialog_window.h"
#include "driver/program_windows.h"
#include "progress_window.h"
#include "run/run_settings.h"
#include "saved_choices.h"
#include "toolkit/qt_toolkit.h"

namespace vorantis {

class StartWindowDialog {
 public:
  /// `settings` receives the choices of every Start, after which `run` runs the tests in the
  /// progress window; both must outlive the dialog.
  StartWindowDialog(QtToolkit& toolkit, RunSettings& settings, WindowRun run)
      : toolkit_(toolkit), settings_(settings), run_(std::move(run)), progress_(toolkit) {}

  /// Opens the window titled with the version banner and fills it from the saved choices
  /// (`prefsFile`; missing means defaults). Returns false, after the message box
  /// "Cannot create GUI window!", when the window cannot be created.
  bool Open(const std::string& prefsFile);
  /// Handles one event. Returns false when the user quits (Quit or the close box).
  bool HandleEvent(const ToolkitEvent& event);
  /// Waits for and handles events until the user quits, then saves the choices.
  void RunUntilQuit();
  /// One run from the current choices; the start window is disabled meanwhile.
  void StartRun();

  /// The choices as the gadgets hold them (texts untrimmed).
  SavedChoices CurrentChoices();
  /// Writes the current choices to the prefs file; false when it cannot be created.
  bool SaveChoices();

 private:
  void ShowChoices(const SavedChoices& choices);
  void WholeDirectoryChanged();
  void LocateCompiler();
  void ChooseSourcesDirectory();
  /// Fills InputFiles from the directory; returns true when a run should follow.
  bool CollectWholeDirectory(const std::string& directory, const std::string& pattern,
                             bool recursive);
  bool CollectChosenFiles(const std::string& directory, const std::string& pattern);

  QtToolkit& toolkit_;
  RunSettings& settings_;
  WindowRun run_;
  ProgressWindow progress_;
  std::unique_ptr<DialogWindow> dialog_;
  std::string prefsFile_;
};

/// The whole interactive session: opens the start window, runs until the user quits (each
/// Start through `run`) and saves the choices to SettingsFolder() + "Vorantis.prefs". Returns
/// the exit code: 0, 1 when the window cannot be created, or 128 + the signal when a
/// termination signal stopped a run (the session ends with it).
int StartWindow(QtToolkit& toolkit, RunSettings& settings, const WindowRun& run);

}  // namespace vorantis
