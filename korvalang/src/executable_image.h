#pragma once
#include <map>
#include <string>
#include <vector>

#include "front_end.h"

namespace kl {

/// The program an executable carries: every source file read by the compile,
/// keyed by the path it was read under, and the request that compiled it.
struct EmbeddedProgram {
  CompileRequest request;
  std::map<std::string, std::string> files;
};

/// Writes `target`: a copy of this program's own binary followed by the embedded
/// program and a trailer, with its run bit. Returns false with `error` filled.
bool WriteExecutable(const std::string& target, const EmbeddedProgram& program, std::string& error);

/// Reads the embedded program from this process's own binary; false when it has none.
bool ReadEmbeddedProgram(EmbeddedProgram& program);

}  // namespace kl
