#include "pipe.h"

#include <poll.h>

namespace vorantis {

// The read end reports a hang-up once no write end is open anywhere.
bool PipeHeldOpen(int readEnd) {
  if (readEnd < 0) return false;
  pollfd entry{readEnd, POLLIN, 0};
  return ::poll(&entry, 1, 0) >= 0 && (entry.revents & POLLHUP) == 0;
}

bool AnonymousPipe::Create(std::string* error) {
  Close();
  return CreatePipe(&read_, &write_, error);
}

void AnonymousPipe::Close() {
  read_.Close();
  write_.Close();
}

}  // namespace vorantis
