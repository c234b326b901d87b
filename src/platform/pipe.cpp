#include "pipe.h"

namespace vorantis {

bool AnonymousPipe::Create(std::string* error) {
  Close();
  return CreatePipe(&read_, &write_, error);
}

void AnonymousPipe::Close() {
  read_.Close();
  write_.Close();
}

}  // namespace vorantis
