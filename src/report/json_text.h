#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorantis {

/// `text` as a JSON string, quotes included, that every JSON parser reads: '"' and '\' escaped,
/// control characters (C0 and DEL) and U+2028/U+2029 (which end a line in JavaScript) written as
/// escapes, every byte that is not part of well-formed UTF-8 replaced by U+FFFD. A parser reads
/// back exactly the text given, apart from those replacements.
std::string JsonString(std::string_view text);

/// One JSON object on one line, built member by member in the order they are added.
class JsonObject {
 public:
  /// An object whose first member is "type": `type`.
  explicit JsonObject(std::string_view type);

  JsonObject& Text(std::string_view name, std::string_view value);
  JsonObject& Number(std::string_view name, std::int64_t value);
  JsonObject& Flag(std::string_view name, bool value);
  JsonObject& Texts(std::string_view name, const std::vector<std::string>& values);
  /// A number, or null when `value` is below 0 (a line number that is not known).
  JsonObject& NumberOrNull(std::string_view name, std::int64_t value);

  /// The object, without a line end.
  std::string Line() const { return text_ + "}"; }

 private:
  JsonObject& Member(std::string_view name, std::string_view json);

  std::string text_;
};

}  // namespace vorantis
