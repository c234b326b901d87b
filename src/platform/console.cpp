#include "platform/console.h"

void PrintLine(std::ostream& out, std::string_view text) {
  out << text << '\n';
  out.flush();
  out.clear();
}
