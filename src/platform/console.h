#pragma once

#include <ostream>
#include <string_view>

namespace vorantis {

/// Writes `text` and "\n" to `out` and flushes it. A failed write is ignored: the
/// run goes on without its console.
void PrintLine(std::ostream& out, std::string_view text);

/// True when descriptor `fd` is a terminal and the environment holds no NO_COLOR, whatever its
/// value (an empty one too): then the console may colour its lines.
bool ColourWanted(int fd);

}  // namespace vorantis
