#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace vorantis {

/// `text` as the console shows it: text from test programs and sources must not move the
/// cursor or change the terminal, so every control character but tab is written visibly,
/// as "\x1B" (C0 controls and DEL) or "\u009B" (C1 controls, U+0080 to U+009F). All
/// other bytes stay as they are.
std::string ConsoleText(std::string_view text);

/// Writes `text` and "\n" to `out` and flushes it. A failed write is ignored: the
/// run goes on without its console.
void PrintLine(std::ostream& out, std::string_view text);

/// True when descriptor `fd` is a terminal and the environment holds no NO_COLOR, whatever its
/// value (an empty one too): then the console may colour its lines.
bool ColourWanted(int fd);

}  // namespace vorantis
