#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "program.h"

namespace kl {

/// The checked program as bytes: what an executable carries so that it starts without
/// reading, parsing and checking its sources again. Only what running needs is kept (no
/// names, no places other than each statement's file and line, no node the program cannot
/// reach); each procedure's body stands in a part of its own, decoded when it is first called. The
/// bytes begin with a format stamp; they are read back only by the toolchain that wrote them (an
/// executable is a copy of it).
std::string SaveProgramImage(const Program& program);

/// Receives an image in parts, in order.
using ImageSink = std::function<void(std::string_view part)>;
/// The same image sent to `sink` as it is written, never held whole; false when the program
/// cannot be stored (what was sent is then no image).
bool SaveProgramImage(const Program& program, const ImageSink& sink);

/// Writes the sections of a program's procedures one at a time, while the program is checked:
/// a body written as soon as it is checked needs its nodes no more (Program::written, which
/// SaveProgramImage then takes as they are).
class SectionWriter {
 public:
  explicit SectionWriter(const Program& program);
  ~SectionWriter();
  SectionWriter(const SectionWriter&) = delete;
  SectionWriter& operator=(const SectionWriter&) = delete;

  /// The section of a procedure with this checked body (whose nodes are final), without its size.
  std::string Write(const Block& body);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

/// When a loaded program's procedure bodies are decoded: all before it runs, or each on its
/// first call (then `bytes` must outlive the program, and a body whose part of the image
/// does not hold together is found only when it is called: Program::bodies).
enum class BodyLoading { kAtOnce, kOnFirstCall };

/// Rebuilds a program from SaveProgramImage's bytes; null when they are no image of this
/// format or do not hold together (see ProgramHoldsTogether): whatever the bytes, the program
/// returned reads and writes only inside its own tables when it runs.
std::unique_ptr<Program> LoadProgramImage(std::string_view bytes,
                                          BodyLoading loading = BodyLoading::kAtOnce);

/// What a run does with an image found damaged: this on standard error, and this exit code.
constexpr std::string_view kDamagedImageMessage =
    "Runtime error: the program in this executable is damaged\n";
constexpr int kDamagedImageExitCode = 4;

}  // namespace kl
