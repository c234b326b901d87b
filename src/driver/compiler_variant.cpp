#include "driver/compiler_variant.h"

#include <string_view>

namespace {

constexpr std::string_view kThread = "/THREAD";

std::string WithoutThread(std::string text) {
  for (std::size_t at; (at = text.find(kThread)) != std::string::npos;)
    text.erase(at, kThread.size());
  return text;
}

std::string TrimSpaces(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

CompilerVariantSetup SetUpCompilerVariant(const std::string& variant) {
  const bool thread = variant.find(kThread) != std::string::npos;
  std::string label = TrimSpaces(variant);
  return {WithoutThread(variant), thread ? "\tTHREAD" : "",
          label.empty() ? "(no parameters)" : label};
}
