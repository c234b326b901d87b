/*
 * Works out where to start the compiler by trying candidates in a fixed order and returning the
 * first one IsFound accepts, so a directory or an empty file at one place lets the search go on to
 * the next. Only when every candidate fails does the bare name come back.
 */
#include "compiler_discovery.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/files.h"
#include "platform/system_info.h"

namespace vorantis {

namespace {

// A directory or an empty file is not a compiler.
bool IsFound(const std::string& path) {
  // Using the error_code forms, a missing or unreadable path counts as not found instead of
  // throwing.
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return false;
  std::uintmax_t size = std::filesystem::file_size(path, error);
  return !error && size > 0;
}

// A PATH entry may be written in double quotes and with blanks around it.
std::string CleanPathEntry(std::string entry) {
  // Quotes are dropped wherever they stand, but only blanks are trimmed, not tabs. So ` "/opt/kl"
  // ` becomes /opt/kl, and an entry of only blanks or quotes is skipped.
  std::erase(entry, '"');
  std::size_t first = entry.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  std::size_t last = entry.find_last_not_of(' ');
  return entry.substr(first, last - first + 1);
}

std::optional<std::string> FindInPathEntry(const std::string& entry) {
  std::string cleaned = CleanPathEntry(entry);
  if (cleaned.empty()) return std::nullopt;
  std::string directory = WithTrailingSlash(cleaned);
  for (const char* name : {kCompilerInInstallation, kCompilerFileName}) {
    if (IsFound(directory + name)) return directory + name;
  }
  return std::nullopt;
}

std::optional<std::string> FindInPath(const std::string& path) {
  std::size_t start = 0;
  for (;;) {
    // With no further colon, end is npos and substr takes the rest, so the last entry is tried
    // before the loop ends. For example, "a::b" tries a, then the empty entry, which is skipped,
    // then b.
    std::size_t end = path.find(':', start);
    if (auto found = FindInPathEntry(path.substr(start, end - start))) return found;
    if (end == std::string::npos) return std::nullopt;
    start = end + 1;
  }
}

}  // namespace

std::string FindCompiler() {
  const std::string home(EnvironmentValue("KORVALANG_HOME"));
  if (!home.empty()) {
    std::string candidate = WithTrailingSlash(home) + kCompilerInInstallation;
    if (IsFound(candidate)) return candidate;
  }
  if (auto found = FindInPath(std::string(EnvironmentValue("PATH")))) return *found;
  if (IsFound(kCompilerInInstallation)) return kCompilerInInstallation;
  return kCompilerFileName;
}

}  // namespace vorantis
