#pragma once
#include <string>
#include <vector>

#include "line_coverage.h"
#include "program.h"

namespace kl {

/// Runs a checked program on a thread with a stack deep enough for the
/// interpreter's call limit; returns the program's exit code. `counts` (when not null) is
/// what LineCounts::Start gave for this program.
int RunProgram(const Program& program, const std::vector<std::string>& args,
               LineCounts* counts = nullptr);

}  // namespace kl
