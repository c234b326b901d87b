#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "program.h"

namespace kl {

/// The checked program as bytes: what an executable carries so that it starts without
/// reading, parsing and checking its sources again. Only what running needs is kept (no
/// names, no places other than each statement's file and line). The bytes begin with a
/// format stamp; they are read back only by the toolchain that wrote them (an executable
/// is a copy of it).
std::string SaveProgramImage(const Program& program);

/// Rebuilds a program from SaveProgramImage's bytes; null when they are no image of this
/// format or do not hold together (see ProgramHoldsTogether): whatever the bytes, the program
/// returned reads and writes only inside its own tables when it runs.
std::unique_ptr<Program> LoadProgramImage(std::string_view bytes);

}  // namespace kl
