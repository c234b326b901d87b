/*
 * Reads element attributes by key in any case and turns attribute text into numbers. Keys and
 * values are upper-cased on every call, so Attribute scans the pairs linearly and AttributeIs
 * matches only a `word` given in upper case.
 */
#include "attributes.h"

#include <cstdint>

namespace vorantis {
namespace {

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // 99 is above every base used, so any other character ends the digit loop in ReadNumber.
  return 99;
}

}  // namespace

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string Attribute(const Element& e, std::string_view key) {
  std::string wanted = UpperCase(key);
  for (const auto& [k, v] : e.pairs) {
    if (UpperCase(k) == wanted) return v;
  }
  return {};
}

std::string UpperAttribute(const Element& e, std::string_view key) {
  return UpperCase(Attribute(e, key));
}

int ReadNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  // The sign must come before "$" or "%": "$-5" reads no digits and gives 0.
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$')
    base = 16, ++i;
  else if (i < text.size() && text[i] == '%')
    base = 2, ++i;
  // For example, "-$1F" gives a minus sign, base 16 and value 31, so the result is -31.
  // "$FFFFFFFF" wraps to -1 through the int32 cast.
  uint32_t value = 0;  // wraps like a 32-bit register on overlong input
  for (; i < text.size() && DigitValue(text[i]) < base; ++i) {
    value = value * base + DigitValue(text[i]);
  }
  auto result = static_cast<int32_t>(value);
  return negative ? static_cast<int32_t>(0u - value) : result;
}

int NumberAttribute(const Element& e, std::string_view key, int fallback) {
  std::string value = Attribute(e, key);
  return value.empty() ? fallback : ReadNumber(value);
}

bool AttributeIs(const Element& e, std::string_view key, std::string_view word) {
  return UpperAttribute(e, key) == word;
}

}  // namespace vorantis
