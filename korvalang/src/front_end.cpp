#include "front_end.h"

#include <unistd.h>
#include <algorithm>
#include <filesystem>

#include "checker.h"
#include "line_coverage.h"
#include "parser.h"
#include "preprocessor.h"

namespace kl {

std::unique_ptr<Program> CompileSource(const CompileRequest& request, SourceProvider& files,
                                       Diagnostics& diags) {
  auto program = std::make_unique<Program>();
  program->options = request.options;
  Preprocessor pre(files, program->table, program->ast.names, diags, request.options);
  if (!pre.begin(request.residents, request.mainFile, request.includePath)) return nullptr;
  // The parser pulls statements from the preprocessor as it goes. The preprocessor's errors
  // come first: when it finds any, the parser's are not reported (as if it had not run).
  Diagnostics parseErrors;
  bool parsed = Parse([&pre](Tokens& out) { return pre.Next(out); }, program->table, program->ast,
                      parseErrors);
  if (diags.Any()) return nullptr;
  if (!parsed) {
    for (const Diagnostic& d : parseErrors.List()) diags.Add(d);
    return nullptr;
  }
  if (!Check(*program, diags)) return nullptr;
  MarkExecutableLines(*program);
  return program;
}

std::vector<std::string> FindResidents(const std::string& home) {
  std::vector<std::string> out;
  if (home.empty()) return out;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(home + "/residents", ec))
    if (entry.path().extension() == ".res" && entry.is_regular_file(ec))
      out.push_back(entry.path().string());
  std::sort(out.begin(), out.end());
  return out;
}

std::string InstallationHome() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "";
  std::filesystem::path exe(std::string(buf, static_cast<size_t>(n)));
  return exe.parent_path().parent_path().string();
}

}  // namespace kl
