#pragma once
#include <string>
#include <vector>

namespace kl {

/// A compile error with everything a standby client needs to place it.
struct Diagnostic {
  std::string file;        // file holding the error
  int line = 0;            // line in that file
  bool inMainFile = true;  // false when the error lies in an included file
  int mainLine = 0;        // line of the main source (include statement leading there)
  int macroLine = 0;       // line of the macro use, 0 when not inside an expansion
  std::string message;
};

/// Collects compile errors in the order found.
class Diagnostics {
 public:
  void Add(Diagnostic d) {
    if (list_.size() < 100) list_.push_back(std::move(d));
  }
  bool Any() const { return !list_.empty(); }
  const std::vector<Diagnostic>& List() const { return list_; }

 private:
  std::vector<Diagnostic> list_;
};

}  // namespace kl
