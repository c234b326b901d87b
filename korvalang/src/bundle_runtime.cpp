// bundle_runtime: appends the runtime program to the compiler at build time, so that the
// compiler copies it into every executable it writes and the installation stays one binary.
//   bundle_runtime klcompiler klruntime
// klcompiler gets klruntime's bytes, from a page boundary, and the trailer that
// runtime_bundle.h describes.
#include <elf.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "runtime_bundle.h"

namespace {

std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Where the section named `name` lies in an ELF file (0 when it has none).
uint64_t SectionOffset(const std::string& elf, const char* name) {
  Elf64_Ehdr header;
  if (elf.size() < sizeof header || elf.compare(0, SELFMAG, ELFMAG) != 0) return 0;
  std::memcpy(&header, elf.data(), sizeof header);
  auto section = [&](size_t k) {
    Elf64_Shdr s{};
    size_t at = header.e_shoff + k * sizeof s;
    if (k < header.e_shnum && at + sizeof s <= elf.size())
      std::memcpy(&s, elf.data() + at, sizeof s);
    return s;
  };
  Elf64_Shdr names = section(header.e_shstrndx);
  for (size_t k = 0; k < header.e_shnum; ++k) {
    Elf64_Shdr s = section(k);
    size_t at = names.sh_offset + s.sh_name;
    if (at < elf.size() && std::strcmp(elf.c_str() + at, name) == 0) return s.sh_offset;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bundle_runtime klcompiler klruntime\n");
    return 2;
  }
  std::string compiler = ReadFile(argv[1]), runtime = ReadFile(argv[2]);
  uint64_t role = SectionOffset(runtime, kl::kRoleSection);
  if (compiler.empty() || role == 0) {
    std::fprintf(stderr, "bundle_runtime: %s is no runtime with a role mark\n", argv[2]);
    return 1;
  }
  constexpr size_t kPage = 4096;
  compiler.resize((compiler.size() + kPage - 1) / kPage * kPage);
  uint64_t trailer[3] = {compiler.size(), runtime.size(), role};
  compiler += runtime;
  compiler.append(reinterpret_cast<const char*>(trailer), sizeof trailer);
  compiler.append(kl::kBundleMagic, sizeof kl::kBundleMagic);
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(compiler.data(), static_cast<std::streamsize>(compiler.size()));
  return out.good() ? 0 : 1;
}
