// klcompiler: the substitute Korvalang toolchain. By hand it compiles or runs a
// source; with /STANDBY it serves the compile protocol. The executables it writes are copies
// of the runtime it carries (runtime_main.cpp), not of itself.
#include <malloc.h>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "executable_image.h"
#include "front_end.h"
#include "lexer.h"
#include "program_image.h"
#include "run_program.h"
#include "standby.h"

namespace {

using namespace kl;

struct CommandLine {
  CompileOptions options;
  bool standby = false, run = false, version = false;
  std::string subsystem, badOption, source, output;
  std::vector<std::string> programArgs;
};

CommandLine ParseCommandLine(int argc, char** argv) {
  CommandLine cl;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    std::string k = ToLower(a);
    if (!cl.source.empty() && cl.run) {
      cl.programArgs.push_back(a);
      continue;
    }
    if (k == "/unicode")
      cl.options.unicode = true;
    else if (k == "/thread")
      cl.options.thread = true;
    else if (k == "/debugger")
      cl.options.debugger = true;
    else if (k == "/standby")
      cl.standby = true;
    else if (k == "/subsystem" && i + 1 < argc)
      cl.subsystem = argv[++i];
    else if (k == "--version")
      cl.version = true;
    else if (k == "--run")
      cl.run = true;
    else if (k == "-o" && i + 1 < argc)
      cl.output = argv[++i];
    else if (a.empty())
      continue;
    else if ((a[0] == '/' && a.find('/', 1) == std::string::npos && cl.standby) ||
             (a[0] == '-' && a.size() > 1)) {
      if (cl.badOption.empty()) cl.badOption = a;
    } else if (cl.source.empty())
      cl.source = a;
    else if (cl.badOption.empty())
      cl.badOption = a;
  }
  return cl;
}

void PrintDiagnostics(const Diagnostics& diags) {
  for (const Diagnostic& d : diags.List())
    std::fprintf(stderr, "%s:%d: error: %s\n", d.file.c_str(), d.line, d.message.c_str());
}

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

int ByHand(const CommandLine& cl) {
  if (!cl.badOption.empty()) {
    std::fprintf(stderr, "klcompiler: error: Unknown option: %s\n", cl.badOption.c_str());
    return 1;
  }
  if (cl.source.empty()) {
    std::fprintf(stderr,
                 "usage: klcompiler [options] source.kl [-o executable] | --run source.kl "
                 "[args...] | --version | /STANDBY\n");
    return 1;
  }
  // The main source's file name is its full path (what the program sees as its file, and
  // where relative include names start), with nothing else changed.
  std::error_code ec;
  std::string source = std::filesystem::absolute(cl.source, ec).string();
  if (ec) source = cl.source;
  CompileRequest request{source, DirectoryOf(source), FindResidents(InstallationHome()), cl.options,
                         !cl.run};
  DiskSources files;
  Diagnostics diags;
  auto program = CompileSource(request, files, diags);
  if (!program) {
    PrintDiagnostics(diags);
    return 1;
  }
  if (cl.run) return RunProgram(*program, cl.programArgs, LineCounts::Start(*program));
  std::string target = cl.output;
  if (target.empty()) {
    size_t dot = cl.source.rfind('.');
    target = dot == std::string::npos || dot < cl.source.rfind('/') + 1 ? cl.source + ".out"
                                                                        : cl.source.substr(0, dot);
  }
  std::string error;
  if (!WriteExecutable(target, *program, error)) {
    std::fprintf(stderr, "klcompiler: error: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Large blocks (the text of a source as it is let go, the tables of a file of many tests)
  // go back to the system when freed, instead of staying in the heap once a larger one was.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  CommandLine cl = ParseCommandLine(argc, argv);
  if (cl.version) {
    std::printf("%s\n", VersionText().c_str());
    return 0;
  }
  if (cl.standby) return RunStandby(cl.options, cl.subsystem, cl.badOption);
  return ByHand(cl);
}
