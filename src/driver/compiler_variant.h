#pragma once

#include <string>
#include <vector>

namespace vorantis {

/// How one compiler variant string (e.g. " /UNICODE /THREAD") is handed to the compiler.
struct CompilerVariantSetup {
  std::string Options;     ///< the variant without any "/THREAD", for the compiler's start
  std::string ThreadFlag;  ///< "\tTHREAD" when the variant holds "/THREAD", else ""
  std::string Label;       ///< the variant trimmed of spaces, or "(no parameters)"
};

/// Splits a variant string into what the compiler's start and compile request need and the
/// label that names it in messages. "/THREAD" is matched case-sensitively.
CompilerVariantSetup SetUpCompilerVariant(const std::string& variant);

/// The labels of `variants`, in their order.
std::vector<std::string> VariantLabels(const std::vector<std::string>& variants);

}  // namespace vorantis
