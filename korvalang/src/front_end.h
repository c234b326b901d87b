#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "diagnostics.h"
#include "program.h"
#include "source_files.h"

namespace kl {

/// What one compile reads: the main source, its include path, the residents and options.
struct CompileRequest {
  std::string mainFile;
  std::string includePath;
  std::vector<std::string> residents;
  CompileOptions options;
};

/// Runs lexer, preprocessor, parser and checker; each stage that reports errors
/// stops the pipeline. Returns the checked program, or null with `diags` filled.
std::unique_ptr<Program> CompileSource(const CompileRequest& request, SourceProvider& files,
                                       Diagnostics& diags);

/// The residents of an installation: `<home>/residents/*.res` in name order.
std::vector<std::string> FindResidents(const std::string& home);

/// The installation directory holding this program (parent of compilers/), "" if unknown.
std::string InstallationHome();

}  // namespace kl
