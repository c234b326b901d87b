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

/// Whether the console may colour its lines written to descriptor `fd` when the command line
/// leaves it to the environment: never when NO_COLOR is set to a non-empty value; always when
/// FORCE_COLOR is, or CLICOLOR_FORCE is and not to "0"; else not when TERM is "dumb"; else when
/// `fd` is a terminal and NO_COLOR is not set at all (an empty one too keeps colours off).
bool ColourWanted(int fd);

}  // namespace vorantis
