#pragma once
#include <string>
#include <vector>

#include "body_cache.h"
#include "line_coverage.h"
#include "program.h"

namespace kl {

/// Runs a checked program on a thread with a stack deep enough for the
/// interpreter's call limit; returns the program's exit code. `counts` (when not null) is
/// what LineCounts::Start gave for this program; `bodyBudget` the bytes of procedure bodies
/// decoded on their call that the run keeps (see BodyCache).
int RunProgram(const Program& program, const std::vector<std::string>& args,
               LineCounts* counts = nullptr, size_t bodyBudget = BodyCache::kBudget);

}  // namespace kl
