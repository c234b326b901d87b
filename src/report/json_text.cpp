#include "report/json_text.h"

#include <cstdio>

#include "platform/text.h"

namespace vorantis {

namespace {

// JSON allows DEL and U+2028/U+2029 raw, but a terminal or a JavaScript reader does not take
// them as plain text.
constexpr std::string_view kLineSeparator = "\xE2\x80\xA8";
constexpr std::string_view kParagraphSeparator = "\xE2\x80\xA9";

std::string UnicodeEscape(unsigned code) {
  char escape[7];
  std::snprintf(escape, sizeof escape, "\\u%04x", code);
  return escape;
}

// The escape of one byte below 0x80, or "" when it stands for itself.
std::string AsciiEscape(unsigned char c) {
  switch (c) {
    case '"': return "\\\"";
    case '\\': return "\\\\";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    case '\b': return "\\b";
    case '\f': return "\\f";
    default: return c < 0x20 || c == 0x7F ? UnicodeEscape(c) : "";
  }
}

}  // namespace

std::string JsonString(std::string_view text) {
  std::string json = "\"";
  json.reserve(text.size() + 2);
  while (!text.empty()) {
    const unsigned char c = static_cast<unsigned char>(text.front());
    if (c < 0x80) {
      const std::string escape = AsciiEscape(c);
      json += escape.empty() ? std::string(1, static_cast<char>(c)) : escape;
      text.remove_prefix(1);
      continue;
    }
    const Utf8Character character = FirstUtf8Character(text);
    if (character.shown == kLineSeparator)
      json += UnicodeEscape(0x2028);
    else if (character.shown == kParagraphSeparator)
      json += UnicodeEscape(0x2029);
    else
      json += character.shown;
    // The input is consumed by the character's own length, so a multi-byte character is never
    // split between iterations.
    text.remove_prefix(character.length);
  }
  return json + "\"";
}

JsonObject::JsonObject(std::string_view type) : text_("{\"type\":" + JsonString(type)) {}

JsonObject& JsonObject::Member(std::string_view name, std::string_view json) {
  text_.append(",").append(JsonString(name)).append(":").append(json);
  return *this;
}

JsonObject& JsonObject::Text(std::string_view name, std::string_view value) {
  return Member(name, JsonString(value));
}

JsonObject& JsonObject::Number(std::string_view name, std::int64_t value) {
  return Member(name, std::to_string(value));
}

JsonObject& JsonObject::Flag(std::string_view name, bool value) {
  return Member(name, value ? "true" : "false");
}

JsonObject& JsonObject::Texts(std::string_view name, const std::vector<std::string>& values) {
  std::string list = "[";
  for (const std::string& value : values) {
    // A size above 1 means an item already follows the "[", so commas go only between items; an
    // empty vector gives [].
    if (list.size() > 1) list += ",";
    list += JsonString(value);
  }
  return Member(name, list + "]");
}

JsonObject& JsonObject::NumberOrNull(std::string_view name, std::int64_t value) {
  // Any negative value becomes null: -1 gives null, while 0 is written as 0.
  return value < 0 ? Member(name, "null") : Number(name, value);
}

}  // namespace vorantis
