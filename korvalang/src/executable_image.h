#pragma once
#include <map>
#include <string>
#include <vector>

#include "front_end.h"

namespace kl {

/// The program an executable carries: every source file read by the compile,
/// keyed by the path it was read under, the request that compiled it, and the checked
/// program (SaveProgramImage; "" when there is none, and the sources are compiled again).
struct EmbeddedProgram {
  CompileRequest request;
  std::map<std::string, std::string> files;
  std::string image;
};

/// Writes `target`: a copy of this program's own binary followed by the embedded program
/// (the parts of an EmbeddedProgram) and a trailer, with its run bit. Returns false with
/// `error` filled.
bool WriteExecutable(const std::string& target, const CompileRequest& request,
                     const std::map<std::string, std::string>& files, const std::string& image,
                     std::string& error);

/// Reads the embedded program from this process's own binary; false when it has none.
bool ReadEmbeddedProgram(EmbeddedProgram& program);

}  // namespace kl
