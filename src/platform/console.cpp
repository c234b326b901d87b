#include "platform/console.h"

#include <unistd.h>
#include <cstdio>
#include <cstdlib>

#include "platform/signal_defaults.h"
#include "platform/system_info.h"

namespace vorantis {

namespace {

bool IsC0OrDelete(unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7F; }

// U+0080 to U+009F are written C2 80 to C2 9F in UTF-8.
bool StartsC1(std::string_view text, std::size_t i) {
  return static_cast<unsigned char>(text[i]) == 0xC2 && i + 1 < text.size() &&
         static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
         static_cast<unsigned char>(text[i + 1]) <= 0x9F;
}

std::string Escaped(const char* format, unsigned char code) {
  char escaped[8];
  std::snprintf(escaped, sizeof escaped, format, code);
  return escaped;
}

}  // namespace

std::string ConsoleText(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (IsC0OrDelete(c)) {
      shown += Escaped("\\x%02X", c);
    } else if (StartsC1(text, i)) {
      shown += Escaped("\\u%04X", static_cast<unsigned char>(text[++i]));
    } else {
      shown += static_cast<char>(c);
    }
  }
  return shown;
}

void PrintLine(std::ostream& out, std::string_view text) {
  // `vorantis ... | head` must not end the run half-way, with its temporary files left behind.
  vorantis::IgnoreBrokenPipes();
  out << text << '\n';
  out.flush();
  out.clear();
}

// NO_COLOR with a value wins; FORCE_COLOR and CLICOLOR_FORCE are for logs that are no terminal
// but show colours (CI pages), CLICOLOR_FORCE=0 meaning "do not force" by its own convention; a
// dumb terminal takes no escape codes; an empty NO_COLOR still turns off a terminal's colours,
// as it always did.
bool ColourWanted(int fd) {
  if (!EnvironmentValue("NO_COLOR").empty()) return false;
  const std::string_view clicolorForce = EnvironmentValue("CLICOLOR_FORCE");
  if (!EnvironmentValue("FORCE_COLOR").empty() || (!clicolorForce.empty() && clicolorForce != "0"))
    return true;
  if (EnvironmentValue("TERM") == "dumb") return false;
  return ::isatty(fd) == 1 && std::getenv("NO_COLOR") == nullptr;
}

}  // namespace vorantis
