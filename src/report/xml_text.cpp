/*
 * Escapes text for XML element content or for a double-quoted attribute value, one character per
 * step. The five markup characters and CR always become references, while tab and LF stay literal
 * only in element content. Every other character goes to FirstMarkupCharacter with the XML
 * controls. Attribute wraps the attribute escaping into a whole ` name="value"` piece.
 */
#include "report/xml_text.h"

#include "report/markup_text.h"

namespace vorantis {

namespace {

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
      default: {
        const MarkupCharacter character = FirstMarkupCharacter(text, MarkupControls::Xml);
        // The step length comes from FirstMarkupCharacter, so one pass may consume a multi-byte
        // character whole instead of one byte.
        xml += character.shown;
        length = character.length;
      }
    }
    text.remove_prefix(length);
  }
  return xml;
}

}  // namespace

std::string XmlText(std::string_view text) { return Escaped(text, false); }
std::string XmlAttribute(std::string_view text) { return Escaped(text, true); }

std::string Attribute(std::string_view name, std::string_view value) {
  // Appended piece by piece: GCC 12 warns falsely of an overlapping copy (-Wrestrict) in
  // `" " + std::string(name) + ...`.
  std::string attribute = " ";
  attribute += name;
  attribute += "=\"";
  attribute += XmlAttribute(value);
  attribute += '"';
  return attribute;
}

}  // namespace vorantis
