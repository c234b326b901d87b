// A build without the GUI library: no window can ever be created.
#include "driver/program_windows.h"

namespace vorantis {

std::unique_ptr<ProgramWindows> CreateProgramWindows(RunSettings&, std::string* error) {
  *error = "this build has no windows";
  return nullptr;
}

}  // namespace vorantis
