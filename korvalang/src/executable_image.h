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

enum class EmbeddedState {
  kNone,     // the compiler itself: no program
  kLoaded,   // an executable, its program read
  kDamaged,  // an executable whose program cannot be read or fails its checksum
};

/// Reads the embedded program from this process's own binary. An executable this toolchain
/// wrote is never taken for the compiler, whatever part of it is damaged.
EmbeddedState ReadEmbeddedProgram(EmbeddedProgram& program);

}  // namespace kl
