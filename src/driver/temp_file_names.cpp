#include "driver/temp_file_names.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kLastNumber = 999999;

bool Exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace

std::string MakeTempFileName(const std::string& temporaryDirectory, const std::string& extension) {
  const std::string prefix = temporaryDirectory + "Vorantis_TempFile";
  for (int number = 0; number <= kLastNumber; ++number) {
    const std::string name = prefix + std::to_string(number) + extension;
    // unlink() leaves directories alone, so their numbers are skipped.
    if (Exists(name)) ::unlink(name.c_str());
    if (!Exists(name)) return name;
  }
  return "";
}
