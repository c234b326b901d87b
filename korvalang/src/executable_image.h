#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "program.h"

namespace kl {

/// Writes `target`: a copy of the runtime this compiler carries (the program klruntime,
/// appended to klcompiler when it is built), marked as an executable, followed by the image of
/// the checked `program` (SaveProgramImage, written as it is made) and a trailer, with its run
/// bit. Returns false with `error` filled, and no `target`.
bool WriteExecutable(const std::string& target, const Program& program, std::string& error);

enum class EmbeddedState {
  kNone,     // the runtime alone: no program
  kLoaded,   // an executable, its program read
  kDamaged,  // an executable whose program cannot be read or fails its checksum
};

/// The checked program an executable carries, mapped from its own file (no copy).
class EmbeddedProgram {
 public:
  EmbeddedProgram() = default;
  EmbeddedProgram(const EmbeddedProgram&) = delete;
  EmbeddedProgram& operator=(const EmbeddedProgram&) = delete;
  ~EmbeddedProgram() { Release(); }

  std::string_view Image() const { return image_; }
  /// Unmaps the image; a program loaded from it that decodes bodies on their first call must
  /// be gone first.
  void Release();

 private:
  friend EmbeddedState ReadEmbeddedProgram(EmbeddedProgram& program);
  void* mapping_ = nullptr;
  size_t mappingLength_ = 0;
  std::string_view image_;
};

/// Reads the embedded program from this process's own binary. An executable this toolchain
/// wrote is never taken for the bare runtime, whatever part of it is damaged.
EmbeddedState ReadEmbeddedProgram(EmbeddedProgram& program);

}  // namespace kl
