#pragma once
#include <string>
#include <vector>

#include "program.h"

namespace kl {

/// Runs a checked program on a thread with a stack deep enough for the
/// interpreter's call limit; returns the program's exit code.
int RunProgram(const Program& program, const std::vector<std::string>& args);

}  // namespace kl
