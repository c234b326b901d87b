// vorantis-dialogs: opens each of the program's windows from its description and saves a
// picture of it, to look at the layouts without running tests.
// Usage: vorantis-dialogs [output-directory]

#include <cstdio>
#include <filesystem>
#include <string>

#include "dialog_window.h"
#include "toolkit/qt_toolkit.h"
#include "window_descriptions.h"

namespace {

using vorantis::Description;
using vorantis::QtToolkit;

bool Shoot(QtToolkit& toolkit, const Description& description, const std::string& path) {
  auto dialog = vorantis::OpenDialog(description, toolkit, 0, nullptr);
  if (!dialog) {
    std::fprintf(stderr, "vorantis-dialogs: cannot open the window for %s\n", path.c_str());
    return false;
  }
  toolkit.ShowWindow(dialog->WindowNumber(), true);  // the progress window opens hidden
  while (toolkit.PollEvent().type != vorantis::EventType::None) {}
  if (!toolkit.SaveScreenshot(dialog->WindowNumber(), path)) {
    std::fprintf(stderr, "vorantis-dialogs: cannot write %s\n", path.c_str());
    return false;
  }
  std::printf("%s\n", path.c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = argc > 1 ? std::string(argv[1]) + "/" : std::string("./");
  std::error_code ignored;  // a directory that cannot be made shows up as a failed write
  std::filesystem::create_directories(dir, ignored);
  std::string error;
  auto toolkit = QtToolkit::Create(&error);
  if (!toolkit) {
    std::fprintf(stderr, "vorantis-dialogs: %s\n", error.c_str());
    return 1;
  }
  bool ok = Shoot(*toolkit, vorantis::StartWindowDescription(), dir + "start-window.png") &&
            Shoot(*toolkit, vorantis::ScanningWindowDescription(), dir + "scanning-window.png") &&
            Shoot(*toolkit, vorantis::ProgressWindowDescription(), dir + "progress-window.png");
  return ok ? 0 : 1;
}
