/*
 * Converts text between UTF-8 and UTF-16. UTF-8 is decoded one code point at a time and written as
 * little-endian 16-bit units into a byte string. UTF-16 units are paired back into code points and
 * re-encoded as UTF-8. Malformed input on either side becomes U+FFFD instead of stopping the
 * conversion.
 */
#include "utf16.h"

namespace vorantis {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendUnit(char16_t unit, std::string* out) {
  out->push_back(static_cast<char>(unit & 0xFF));
  out->push_back(static_cast<char>(unit >> 8));
}

// Reads one code point starting at *i and advances *i past it.
char32_t NextCodePoint(std::string_view text, size_t* i) {
  auto byte = static_cast<unsigned char>(text[(*i)++]);
  // The lead byte sets how many continuation bytes follow, and a continuation byte (0x80 to 0xBF)
  // standing as lead is rejected. Example: C3 A9 gives extra 1 and code 0x03, then 0xE9.
  int extra = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : 0;
  if (byte >= 0x80 && extra == 0) return kReplacement;
  if (byte >= 0xF8) return kReplacement;
  char32_t code = extra == 0 ? byte : byte & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    if (*i >= text.size()) return kReplacement;
    auto next = static_cast<unsigned char>(text[*i]);
    // A bad continuation byte is not consumed, so the next call starts over at it.
    if ((next & 0xC0) != 0x80) return kReplacement;
    code = (code << 6) | (next & 0x3F);
    ++*i;
  }
  return code > 0x10FFFF ? kReplacement : code;
}

}  // namespace

void AppendUtf16LE(std::string_view text, std::string* out) {
  size_t i = 0;
  while (i < text.size()) {
    char32_t code = NextCodePoint(text, &i);
    if (code >= 0xD800 && code <= 0xDFFF) code = kReplacement;
    if (code < 0x10000) {
      AppendUnit(static_cast<char16_t>(code), out);
      continue;
    }
    code -= 0x10000;
    // Example: U+1F600 becomes 0xF600, then the units D83D and DE00.
    AppendUnit(static_cast<char16_t>(0xD800 + (code >> 10)), out);
    AppendUnit(static_cast<char16_t>(0xDC00 + (code & 0x3FF)), out);
  }
}

void AppendUtf8(char32_t code, std::string* out) {
  if (code < 0x80) {
    out->push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (code >> 6)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (code >> 12)));
    out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (code >> 18)));
    out->push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

std::string Utf16ToUtf8(const std::u16string& units) {
  std::string out;
  for (size_t i = 0; i < units.size(); ++i) {
    char32_t code = units[i];
    bool high = code >= 0xD800 && code <= 0xDBFF;
    if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      // Example: D83D followed by DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. A high unit
      // without a following low one, or a lone low one, becomes U+FFFD.
      code = 0x10000 + ((code - 0xD800) << 10) + (units[++i] - 0xDC00);
    } else if (code >= 0xD800 && code <= 0xDFFF) {
      code = kReplacement;
    }
    AppendUtf8(code, &out);
  }
  return out;
}

}  // namespace vorantis
