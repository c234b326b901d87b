// klruntime: the program inside every executable klcompiler writes. It runs the checked
// program appended to its own file and holds no front end: a third of the compiler's size
// to copy per compile and to start per test program.
#include <cstdio>
#include <string>
#include <vector>

#include "executable_image.h"
#include "line_coverage.h"
#include "program_image.h"
#include "run_program.h"

namespace {

// An executable whose program is damaged runs nothing: any part of it may be wrong.
constexpr int kDamagedExitCode = 4;

int Damaged() {
  std::fprintf(stderr, "Runtime error: the program in this executable is damaged\n");
  return kDamagedExitCode;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kl;
  EmbeddedProgram embedded;
  switch (ReadEmbeddedProgram(embedded)) {
    case EmbeddedState::kLoaded: break;
    case EmbeddedState::kDamaged: return Damaged();
    case EmbeddedState::kNone:
      std::fprintf(stderr, "klruntime: no program; klcompiler writes executables with it\n");
      return kDamagedExitCode;
  }
  // An image that passes the checksum but not the loader's checks is refused as damaged: the
  // runtime and the image come from one build, so no other format is ever expected here.
  auto program = LoadProgramImage(embedded.Image());
  embedded.Release();
  if (!program) return Damaged();
  return RunProgram(*program, std::vector<std::string>(argv + 1, argv + argc),
                    LineCounts::Start(*program));
}
