#include "platform/console.h"

#include <unistd.h>
#include <cstdlib>

#include "platform/sigpipe_block.h"

namespace vorantis {

void PrintLine(std::ostream& out, std::string_view text) {
  // `vorantis ... | head` must not end the run half-way, with its temporary files left behind.
  vorantis::SigpipeBlock block;
  out << text << '\n';
  out.flush();
  out.clear();
}

bool ColourWanted(int fd) { return ::isatty(fd) == 1 && std::getenv("NO_COLOR") == nullptr; }

}  // namespace vorantis
