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
  // The program is only written to an image (not run, not looked at): procedure bodies are
  // written as they are checked, and their nodes freed (Program::written).
  bool onlyImage = false;
};

/// The preprocessed and parsed start that the compiles of one standby session share: the
/// residents and the main source up to its first include statement (in a generated test
/// program, the framework before the test file). It is used again only for the same options,
/// residents (path and bytes) and main source bytes up to there, so a changed file is never
/// served stale; whatever follows is read and everything is checked again in every compile.
class PrefixCache {
 public:
  PrefixCache();
  ~PrefixCache();
  PrefixCache(const PrefixCache&) = delete;
  PrefixCache& operator=(const PrefixCache&) = delete;

  struct Entry;

 private:
  friend struct OneCompile;
  std::vector<std::shared_ptr<const Entry>> entries_;  // the one used last first
};

/// Runs lexer, preprocessor, parser and checker; each stage that reports errors
/// stops the pipeline. Returns the checked program, or null with `diags` filled. With a
/// cache, the same program comes out, with the start it shares with earlier compiles read once.
std::unique_ptr<Program> CompileSource(const CompileRequest& request, SourceProvider& files,
                                       Diagnostics& diags, PrefixCache* cache = nullptr);

/// The residents of an installation: `<home>/residents/*.res` in name order.
std::vector<std::string> FindResidents(const std::string& home);

/// The installation directory holding this program (parent of compilers/), "" if unknown.
std::string InstallationHome();

}  // namespace kl
