// The vorantis program as it is built, except that its windows close once they wait for the
// user, as a user would close them: the program's start, run and exit seen from outside, with
// nobody at the screen. A test seam of its own, so that the shipped program has none.

#include "driver/entry_point.h"
#include "program_windows.h"

namespace {

std::unique_ptr<vorantis::ProgramWindows> ClosingWindows(vorantis::RunSettings& settings,
                                                         std::string* error) {
  auto toolkit = vorantis::QtToolkit::Create(error);
  if (!toolkit) return nullptr;
  toolkit->CloseWindowsWhenWaiting();
  return vorantis::MakeOwningProgramWindows(std::move(toolkit), settings);
}

}  // namespace

int main(int argc, char** argv) { return vorantis::ProgramMain(argc, argv, ClosingWindows); }
