// The vorantis program: the entry point with the real windows.

#include "driver/entry_point.h"

int main(int argc, char** argv) {
  return vorantis::ProgramMain(argc, argv, vorantis::CreateProgramWindows);
}
