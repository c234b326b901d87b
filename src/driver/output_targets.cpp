#include "driver/output_targets.h"

#include <filesystem>

#include "platform/files.h"
#include "sources/path_helpers.h"

namespace vorantis {

namespace {

// By name, and by identity for a link or another spelling of an existing file.
bool IsInputFile(const RunSettings& settings, const std::string& target) {
  const std::string path = MakeAbsolutePath(settings.BaseDirectory, target);
  FileIdentity targetIdentity;
  const bool exists = IdentifyFile(target, &targetIdentity);
  for (const std::string& input : settings.InputFiles) {
    if (IsEqualFile(input, path)) return true;
    FileIdentity identity;
    if (exists && IdentifyFile(input, &identity) && identity == targetIdentity) return true;
  }
  return false;
}

// A regular file that holds something else than an earlier output of the same kind.
bool HoldsForeignData(const std::string& path, std::string_view ownStart) {
  ReadOnlyFile file;
  if (!file.Open(path) || file.Size() == 0) return false;
  std::string start(ownStart.size(), '\0');
  std::size_t got = 0;
  while (got < start.size()) {
    long long n = file.ReadSomeAt(start.data() + got, start.size() - got, got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return std::string_view(start).substr(0, got) != ownStart;
}

}  // namespace

TargetProblem CheckOutputTarget(const RunSettings& settings, const std::string& target,
                                std::string_view ownStart, bool replacesLinks) {
  if (target.empty()) return TargetProblem::None;
  if (IsInputFile(settings, target)) return TargetProblem::InputFile;
  std::error_code ignored;
  if (replacesLinks && std::filesystem::is_symlink(target, ignored)) return TargetProblem::None;
  return HoldsForeignData(target, ownStart) ? TargetProblem::ForeignFile : TargetProblem::None;
}

}  // namespace vorantis
