#include "driver/temp_file_names.h"

#include <fcntl.h>

#include <cerrno>

namespace vorantis {

namespace {

constexpr int kLastNumber = 999999;

// Creates the file empty and private, refusing to follow a link, so that nobody can slip a
// file or link of their own under a name between our choice and our write. False only when
// something has that name already.
bool Reserve(const std::string& path, FileDescriptor* fd) {
  *fd = FileDescriptor(
      ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600));
  // Any other failure (a directory that is missing, say) is reported by whoever writes the file.
  return fd->IsOpen() || errno != EEXIST;
}

}  // namespace

ReservedTempFile ReserveTempFile(const std::string& temporaryDirectory,
                                 const std::string& extension) {
  const std::string prefix = temporaryDirectory + "Vorantis_TempFile";
  ReservedTempFile file;
  for (int number = 0; number <= kLastNumber; ++number) {
    file.Path = prefix + std::to_string(number) + extension;
    if (Reserve(file.Path, &file.Descriptor)) return file;
  }
  file.Path.clear();
  return file;
}

std::string MakeTempFileName(const std::string& temporaryDirectory, const std::string& extension) {
  return ReserveTempFile(temporaryDirectory, extension).Path;
}

}  // namespace vorantis
