// The vorantis entry point: start-up defaults, then the program with the real console and the
// real windows.

#include <unistd.h>
#include <iostream>
#include <string>
#include <vector>

#include "driver/entry_point.h"
#include "driver/program_windows.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/orphans.h"
#include "platform/standard_streams.h"

int main(int argc, char** argv) {
  vorantis::FillClosedStandardStreams();
  // Without it, a process a test program leaves behind outside its process group outlives it.
  vorantis::AdoptOrphans();
  vorantis::RunSettings settings;
  settings.BaseDirectory = vorantis::CurrentDirectory();
  settings.TemporaryDirectory = vorantis::TemporaryDirectory();
  const std::vector<std::string> parameters(argv + 1, argv + argc);
  return vorantis::RunProgram(parameters, settings, std::cout, std::cerr,
                              vorantis::CreateProgramWindows,
                              vorantis::ColourWanted(STDOUT_FILENO));
}
