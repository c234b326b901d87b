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
int Damaged() {
  std::fwrite(kl::kDamagedImageMessage.data(), 1, kl::kDamagedImageMessage.size(), stderr);
  return kl::kDamagedImageExitCode;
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
      return kDamagedImageExitCode;
  }
  // An image that passes the checksum but not the loader's checks is refused as damaged: the
  // runtime and the image come from one build, so no other format is ever expected here.
  // Procedure bodies are decoded from the mapped image on their first call (a test program
  // started again for the tests that remain runs few of them) and dropped again past a budget
  // (a file of many tests calls each once), except in a run that counts lines, which puts its
  // probes into every body before it starts.
  auto program = LoadProgramImage(
      embedded.Image(), LineCounts::Wanted() ? BodyLoading::kAtOnce : BodyLoading::kOnFirstCall);
  if (!program) return Damaged();
  return RunProgram(*program, std::vector<std::string>(argv + 1, argv + argc),
                    LineCounts::Start(*program));
}
