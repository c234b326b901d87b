#include "driver/temp_file_names.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace vorantis {

namespace {

constexpr int kLastNumber = 999999;

// Creates the file empty and private, refusing to follow a link, so that nobody can slip a
// file or link of their own under a name between our choice and our write. False only when
// something has that name already.
bool Reserve(const std::string& path) {
  const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
  // Any other failure (a directory that is missing, say) is reported by whoever writes the file.
  return fd >= 0 || errno != EEXIST;
}

}  // namespace

std::string MakeTempFileName(const std::string& temporaryDirectory, const std::string& extension) {
  const std::string prefix = temporaryDirectory + "Vorantis_TempFile";
  for (int number = 0; number <= kLastNumber; ++number) {
    const std::string name = prefix + std::to_string(number) + extension;
    if (Reserve(name)) return name;
  }
  return "";
}

}  // namespace vorantis
