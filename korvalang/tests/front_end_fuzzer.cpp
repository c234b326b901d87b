// libFuzzer target over the front end (built by hand with clang++, see the README).
#include <cstdint>
#include <string>

#include "front_end.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  kl::MemorySources files({{"/fuzz/main.kl", text}, {"/fuzz/a.kli", text}});
  kl::Diagnostics diags;
  kl::CompileSource({"/fuzz/main.kl", "/fuzz/", {}, {}}, files, diags);
  return 0;
}
