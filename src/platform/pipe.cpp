#include "pipe.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace vorantis {

bool AnonymousPipe::Create(std::string* error) {
  Close();
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    *error = std::string("cannot create a pipe: ") + std::strerror(errno);
    return false;
  }
  read_ = FileDescriptor(ends[0]);
  write_ = FileDescriptor(ends[1]);
  return true;
}

void AnonymousPipe::Close() {
  read_.Close();
  write_.Close();
}

}  // namespace vorantis
