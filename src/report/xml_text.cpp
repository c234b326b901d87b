#include "report/xml_text.h"

#include <cstdio>

#include "platform/text.h"

namespace vorantis {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The characters XML 1.0 allows: tab, LF, CR, U+0020 to U+D7FF, U+E000 to U+FFFD and above;
// well-formed UTF-8 holds no surrogates, so only the C0 controls, U+FFFE and U+FFFF are left.
bool IsForbiddenControl(unsigned char c) { return c < 0x20 && c != '\t' && c != '\n' && c != '\r'; }
bool IsNonCharacter(std::string_view sequence) {
  return sequence == "\xEF\xBF\xBE" || sequence == "\xEF\xBF\xBF";
}

std::string Escaped(std::string_view text, bool attribute) {
  std::string xml;
  xml.reserve(text.size());
  while (!text.empty()) {
    const unsigned char c = static_cast<unsigned char>(text.front());
    std::size_t length = 1;
    switch (c) {
      case '&': xml += "&amp;"; break;
      case '<': xml += "&lt;"; break;
      case '>': xml += "&gt;"; break;
      case '"': xml += "&quot;"; break;
      case '\'': xml += "&apos;"; break;
      case '\r': xml += "&#13;"; break;
      case '\n': xml += attribute ? "&#10;" : "\n"; break;
      case '\t': xml += attribute ? "&#9;" : "\t"; break;
      default:
        if (IsForbiddenControl(c)) {
          char visible[8];
          std::snprintf(visible, sizeof visible, "\\x%02X", c);
          xml += visible;
          break;
        }
        length = Utf8SequenceLength(text);
        if (length == 0 || IsNonCharacter(text.substr(0, length))) {
          xml += kReplacement;
          length = length == 0 ? 1 : length;
        } else {
          xml.append(text.substr(0, length));
        }
    }
    text.remove_prefix(length);
  }
  return xml;
}

}  // namespace

std::string XmlText(std::string_view text) { return Escaped(text, false); }
std::string XmlAttribute(std::string_view text) { return Escaped(text, true); }

}  // namespace vorantis
