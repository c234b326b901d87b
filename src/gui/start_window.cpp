/*
 * Drives the start window. StartWindow opens it, loads the saved choices into its gadgets and
 * handles events until Quit, the close box or a termination signal, then saves the gadgets'
 * choices. Each Start copies the trimmed choices into the shared RunSettings and checks the
 * directory. It then fills InputFiles, either by scanning in the scanning window or from a file
 * requester, and hands the settings and the progress window to the run callback while the start
 * window is disabled.
 */
#include "start_window.h"

#include <filesystem>

#include "compiler/compiler_discovery.h"
#include "driver/run_seed.h"
#include "platform/termination.h"
#include "platform/text.h"
#include "run/version_banner.h"
#include "sources/input_files.h"
#include "window_descriptions.h"

namespace vorantis {

namespace sw = start_window;

namespace {

constexpr char kPrefsFileName[] = "Vorantis.prefs";

// A Menu event with the Abort number counts as well as a gadget press. The window check keeps the
// same gadget number from another window from matching.
bool IsScanAbort(const ToolkitEvent& event, int scanningWindow) {
  return event.window == scanningWindow && event.number == scanning_window::kAbort &&
         (event.type == EventType::Gadget || event.type == EventType::Menu);
}

}  // namespace

bool StartWindowDialog::Open(const std::string& prefsFile) {
  prefsFile_ = prefsFile;
  settings_.GuiMode = true;
  dialog_ = OpenDialog(StartWindowDescription(), toolkit_, 0, nullptr);
  if (!dialog_) {
    toolkit_.MessageBox(kMessageTitle, kCannotCreateWindow);
    return false;
  }
  toolkit_.SetWindowTitle(sw::kWindow, std::string(VersionBanner()));
  // The defaults carry the discovered compiler, so a prefs file without a Compiler key, or no file
  // at all, still shows one. WholeDirectoryChanged then brings the Recursive box into line with
  // the loaded WholeDirectory box.
  SavedChoices defaults;
  defaults.Compiler = FindCompiler();
  ShowChoices(ReadSavedChoices(prefsFile_, defaults));
  WholeDirectoryChanged();
  return true;
}

void StartWindowDialog::ShowChoices(const SavedChoices& c) {
  toolkit_.SetGadgetText(sw::kCompilerField, c.Compiler);
  toolkit_.SetGadgetText(sw::kSourcesField, c.Sources);
  toolkit_.SetGadgetText(sw::kPatternField, c.Pattern);
  toolkit_.SetGadgetState(sw::kWholeDirectory, c.WholeDirectory);
  toolkit_.SetGadgetState(sw::kRecursive, c.Recursive);
  toolkit_.SetGadgetState(sw::kIgnoreErrors, c.IgnoreErrors);
  toolkit_.SetGadgetState(sw::kHideWarnings, c.HideWarnings);
}

SavedChoices StartWindowDialog::CurrentChoices() {
  SavedChoices c;
  c.Compiler = toolkit_.GetGadgetText(sw::kCompilerField);
  c.Sources = toolkit_.GetGadgetText(sw::kSourcesField);
  c.Pattern = toolkit_.GetGadgetText(sw::kPatternField);
  c.WholeDirectory = toolkit_.GetGadgetState(sw::kWholeDirectory) != 0;
  c.Recursive = toolkit_.GetGadgetState(sw::kRecursive) != 0;
  c.IgnoreErrors = toolkit_.GetGadgetState(sw::kIgnoreErrors) != 0;
  c.HideWarnings = toolkit_.GetGadgetState(sw::kHideWarnings) != 0;
  return c;
}

bool StartWindowDialog::SaveChoices() { return WriteSavedChoices(prefsFile_, CurrentChoices()); }

// "Include subdirectories" only means something for a whole-directory scan.
void StartWindowDialog::WholeDirectoryChanged() {
  bool whole = toolkit_.GetGadgetState(sw::kWholeDirectory) != 0;
  // Unticking WholeDirectory also clears Recursive, so the saved choices never hold Recursive
  // ticked without it.
  if (!whole) toolkit_.SetGadgetState(sw::kRecursive, 0);
  toolkit_.DisableGadget(sw::kRecursive, !whole);
}

void StartWindowDialog::LocateCompiler() {
  auto chosen = toolkit_.OpenFileRequester(
      "Locate klcompiler...", toolkit_.GetGadgetText(sw::kCompilerField),
      "Korvalang compiler (klcompiler)|klcompiler|All files (*.*)|*.*", 0, false);
  // The requester allows one file; an empty list leaves the field unchanged.
  if (!chosen.empty()) toolkit_.SetGadgetText(sw::kCompilerField, chosen.front());
}

void StartWindowDialog::ChooseSourcesDirectory() {
  std::string chosen = toolkit_.PathRequester("Choose Source directory...",
                                              toolkit_.GetGadgetText(sw::kSourcesField));
  if (!chosen.empty()) toolkit_.SetGadgetText(sw::kSourcesField, chosen);
}

bool StartWindowDialog::HandleEvent(const ToolkitEvent& event) {
  // Events of any other window are ignored and keep the loop running.
  if (event.window != sw::kWindow) return true;
  if (event.type == EventType::CloseWindow) return false;
  bool gadget = event.type == EventType::Gadget;
  if (gadget && event.number == sw::kQuit) return false;
  if (gadget && event.number == sw::kCompilerButton) LocateCompiler();
  if (gadget && event.number == sw::kSourcesButton) ChooseSourcesDirectory();
  if (gadget && event.number == sw::kWholeDirectory) WholeDirectoryChanged();
  if ((gadget || event.type == EventType::Menu) && event.number == sw::kStart) {
    StartRun();
    // After the run, the start window is activated again.
    toolkit_.ActivateWindow(sw::kWindow);
  }
  return true;
}

// A run that a termination signal stopped ends the window too: the signal was meant for the
// program, and no wait for the user lasts once one has come.
void StartWindowDialog::RunUntilQuit() {
  while (TerminationSignal() == 0 && HandleEvent(toolkit_.WaitEvent())) {}
  SaveChoices();  // a file that cannot be written loses the choices silently
}

void StartWindowDialog::StartRun() {
  const SavedChoices c = CurrentChoices();
  // Only the copies in settings are trimmed; the gadgets keep their texts as typed.
  settings_.CompilerPath = TrimSpaces(c.Compiler);
  std::string directory(TrimSpaces(c.Sources));
  const std::string pattern(TrimSpaces(c.Pattern));
  settings_.IgnoreErrors = c.IgnoreErrors;
  settings_.HideWarnings = c.HideWarnings;
  settings_.ReportFile.clear();
  settings_.Seed = DefaultSeed();  // every run of the window shuffles afresh
  // A slash is appended unless one is already there: "src" becomes "src/", and "work/" stays as it
  // is.
  if (directory.empty() || directory.back() != '/') directory += '/';
  std::error_code ignored;
  // With the error_code overload, a path that cannot be checked counts as not a directory and
  // throws nothing.
  if (!std::filesystem::is_directory(directory, ignored)) {
    toolkit_.MessageBox(kMessageTitle, "This is not a valid directory: \r\n" + directory);
    return;
  }
  // InputFiles is cleared so the files of an earlier Start do not carry over. The window is
  // disabled only past the directory check, and it is re-enabled on every path after that.
  settings_.InputFiles.clear();
  toolkit_.DisableWindow(sw::kWindow, true);
  bool run = c.WholeDirectory ? CollectWholeDirectory(directory, pattern, c.Recursive)
                              : CollectChosenFiles(directory, pattern);
  if (run) {
    settings_.BaseDirectory = directory;
    run_(settings_, progress_);
  }
  toolkit_.DisableWindow(sw::kWindow, false);
}

bool StartWindowDialog::CollectWholeDirectory(const std::string& directory,
                                              const std::string& pattern, bool recursive) {
  auto scanning = OpenDialog(ScanningWindowDescription(), toolkit_, sw::kWindow, nullptr);
  if (!scanning) {
    toolkit_.MessageBox(kMessageTitle, kCannotCreateWindow);
    return false;
  }
  const int window = scanning->WindowNumber();
  // The callback shows the current directory, then drains the pending events. It returns true at
  // the first Abort and leaves any later events queued; every other event polled here is consumed
  // without being handled.
  auto abortRequested = [&](const std::string& current) {
    toolkit_.SetGadgetText(scanning_window::kDirectoryText, current);
    for (ToolkitEvent e = toolkit_.PollEvent(); e.type != EventType::None;
         e = toolkit_.PollEvent()) {
      if (IsScanAbort(e, window)) return true;
    }
    return false;
  };
  bool aborted = ScanDirectory(settings_, directory, pattern, recursive, abortRequested);
  scanning->CloseDialog(nullptr);
  // A scan that found no files shows this message even when it was aborted. An aborted scan that
  // did find files returns false with no message and no run.
  if (settings_.InputFiles.empty()) {
    toolkit_.MessageBox(kMessageTitle, "No files of specified pattern found.");
    return false;
  }
  return !aborted;
}

bool StartWindowDialog::CollectChosenFiles(const std::string& directory,
                                           const std::string& pattern) {
  // With the pattern "*.kl", the filter is "Selected Pattern (*.kl)|*.kl|All files (*.*)|*.*", a
  // caption and a pattern for each entry.
  const std::string filter =
      "Selected Pattern (" + pattern + ")|" + pattern + "|All files (*.*)|*.*";
  // Multiple selection is on, and every chosen path is appended. A cancelled requester adds none,
  // so no run follows.
  for (const std::string& file :
       toolkit_.OpenFileRequester("Choose file(s) for testing...", directory, filter, 0, true)) {
    settings_.InputFiles.push_back(file);
  }
  return !settings_.InputFiles.empty();
}

int StartWindow(QtToolkit& toolkit, RunSettings& settings, const WindowRun& run) {
  StartWindowDialog dialog(toolkit, settings, run);
  if (!dialog.Open(SettingsFolder() + kPrefsFileName)) return 1;
  dialog.RunUntilQuit();
  const int signal = TerminationSignal();
  // A SIGTERM (15), for example, gives the exit code 143.
  return signal ? 128 + signal : 0;
}

}  // namespace vorantis
