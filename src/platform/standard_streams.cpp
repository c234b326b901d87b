#include "platform/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

namespace vorantis {

// open() takes the lowest free number, and the numbers are filled from 0 up, so each lands
// where it is missing. They are left open in started programs, as standard streams are.
void FillClosedStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF)
      ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
  }
}

}  // namespace vorantis
