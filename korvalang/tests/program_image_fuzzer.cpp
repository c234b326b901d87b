// libFuzzer target over the program an executable carries, loaded and run: a Korvalang source
// is compiled, its checked program saved as an image and damaged by the edits the input
// starts with; an image that loads is run in a child process (a program's end ends its
// process), which may fail with a runtime error or outlast its time, but never die of a
// signal of its own. It is run twice: decoded at once, and with each body decoded on its call
// and dropped again as soon as another is decoded. Built by hand with clang++ (see the README); the
// fuzz test runs it too.
//
// Input: the source, optionally preceded by 0xFF, an edit count (low 4 bits) and that many
// edits of 3 bytes: a place in the image as a fraction of 65536, and a byte to xor there.
// The corpus's .kl files are seeds as they are.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "front_end.h"
#include "program_image.h"
#include "run_program.h"

namespace {

struct Edit {
  uint16_t place;  // in the image, as a fraction of 65536
  uint8_t mask;
};

struct FuzzInput {
  std::vector<Edit> edits;
  std::string source;
};

FuzzInput ReadInput(const uint8_t* data, size_t size) {
  FuzzInput input;
  if (size >= 2 && data[0] == 0xFF) {
    size_t edits = data[1] & 15;
    data += 2;
    size -= 2;
    for (; edits > 0 && size >= 3; --edits, data += 3, size -= 3)
      input.edits.push_back({static_cast<uint16_t>(data[0] | data[1] << 8), data[2]});
  }
  input.source.assign(reinterpret_cast<const char*>(data), size);
  return input;
}

std::string Damaged(std::string image, const std::vector<Edit>& edits) {
  for (const Edit& e : edits) {
    if (image.empty()) break;
    size_t at = (static_cast<size_t>(e.place) * image.size()) >> 16;
    image[at] = static_cast<char>(image[at] ^ e.mask);
  }
  return image;
}

// Programs may write files: every child runs in one scratch directory, made before the first
// fork and removed when the process ends.
std::string& ScratchPath() {
  static std::string path;
  return path;
}

void RemoveScratch() {
  std::error_code ignored;
  std::filesystem::remove_all(ScratchPath(), ignored);
}

const char* ScratchDirectory() {
  std::string& path = ScratchPath();
  if (path.empty()) {
    char name[] = "/tmp/kl_image_fuzz_XXXXXX";
    if (!mkdtemp(name)) return "/tmp";
    path = name;
    std::atexit(RemoveScratch);
  }
  return path.c_str();
}

void RunInChild(const kl::Program& program, size_t bodyBudget) {
  const char* scratch = ScratchDirectory();
  pid_t child = fork();
  if (child == 0) {
    int none = open("/dev/null", O_RDWR);
    dup2(none, 0);
    dup2(none, 1);
    dup2(none, 2);
    if (chdir(scratch) != 0) _exit(90);
    alarm(2);
    _exit(kl::RunProgram(program, {}, nullptr, bodyBudget));
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFSIGNALED(status) && WTERMSIG(status) != SIGALRM) {
    std::fprintf(stderr, "a loaded image died of signal %d\n", WTERMSIG(status));
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input = ReadInput(data, size);
  kl::MemorySources files({{"/fuzz/main.kl", input.source}});
  kl::Diagnostics diags;
  auto program = kl::CompileSource({"/fuzz/main.kl", "/fuzz/", {}, {}}, files, diags);
  if (!program) return 0;
  std::string image = Damaged(kl::SaveProgramImage(*program), input.edits);
  if (auto loaded = kl::LoadProgramImage(image)) RunInChild(*loaded, kl::BodyCache::kBudget);
  if (auto loaded = kl::LoadProgramImage(image, kl::BodyLoading::kOnFirstCall))
    RunInChild(*loaded, 0);
  return 0;
}
