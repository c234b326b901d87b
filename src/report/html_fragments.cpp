/*
 * Builds the HTML pieces of the report. HtmlEscape turns the five markup characters into entities
 * and hands every other character to FirstMarkupCharacter, which may consume several bytes at
 * once. The table helpers wrap the rows in a black-backed outer table holding a one-pixel-spaced
 * inner one.
 */
#include "report/html_fragments.h"

#include "report/markup_text.h"

namespace vorantis {

std::string HtmlEscape(std::string_view text) {
  std::string html;
  html.reserve(text.size());
  while (!text.empty()) {
    // Entity cases consume one byte; the default case takes the length FirstMarkupCharacter
    // reports.
    std::size_t length = 1;
    switch (text.front()) {
      case '&': html += "&amp;"; break;
      case '<': html += "&lt;"; break;
      case '>': html += "&gt;"; break;
      case '"': html += "&quot;"; break;
      case '\'': html += "&#39;"; break;
      default: {
        const MarkupCharacter character = FirstMarkupCharacter(text, MarkupControls::Html);
        html += character.shown;
        length = character.length;
      }
    }
    text.remove_prefix(length);
  }
  return html;
}

std::string TableStart() {
  return "<table border=0 cellspacing=0 cellpadding=0 width=\"90%\">\r\n"
         "<tr><td bgcolor=#000000>\r\n"
         "<table border=0 cellspacing=1 cellpadding=3 width=\"100%\">\r\n";
}

// The label is escaped here, but htmlValue is inserted as given; TextRow escapes plain text first.
std::string TableRow(std::string_view label, std::string_view htmlValue, std::string_view colour) {
  std::string row = "  <tr><td bgcolor=#C0C0C0 align=right width=120>";
  row += HtmlEscape(label);
  row += ":</td>\r\n  <td bgcolor=";
  row += colour;
  row += ">";
  row += htmlValue;
  row += "</td></tr>\r\n";
  return row;
}

std::string TextRow(std::string_view label, std::string_view text, std::string_view colour) {
  return TableRow(label, HtmlEscape(text), colour);
}

std::string TableEnd() { return "</table></td></tr></table>\r\n"; }

}  // namespace vorantis
