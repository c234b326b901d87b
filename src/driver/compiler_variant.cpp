/*
 * Splits a compiler variant string into the compiler options with every "/THREAD" removed, a
 * thread flag set when "/THREAD" appeared, and a trimmed label for messages. VariantLabels
 * collects those labels for a list.
 */
#include "driver/compiler_variant.h"

#include <string_view>

#include "platform/text.h"

namespace vorantis {

namespace {

constexpr std::string_view kThread = "/THREAD";

std::string WithoutThread(std::string text) {
  // Each pass searches from the start again, so " /UNICODE /THREAD" becomes " /UNICODE ".
  for (std::size_t at; (at = text.find(kThread)) != std::string::npos;)
    text.erase(at, kThread.size());
  return text;
}

}  // namespace

CompilerVariantSetup SetUpCompilerVariant(const std::string& variant) {
  const bool thread = variant.find(kThread) != std::string::npos;
  // The label comes from the untouched variant, so it still shows "/THREAD". An all-space variant
  // gets "(no parameters)".
  const std::string label(TrimSpaces(variant));
  return {WithoutThread(variant), thread ? "\tTHREAD" : "",
          label.empty() ? "(no parameters)" : label};
}

std::vector<std::string> VariantLabels(const std::vector<std::string>& variants) {
  std::vector<std::string> labels;
  for (const std::string& variant : variants) labels.push_back(SetUpCompilerVariant(variant).Label);
  return labels;
}

}  // namespace vorantis
