/*
 * UTF-8 checks built on Utf8SequenceLength, which judges one sequence: FirstUtf8Character uses it
 * once, and the whole-text check walks it across the bytes, so DecodeUtf8OrLatin1 keeps valid text
 * and otherwise maps every byte to Latin-1.
 */
#include "platform/text.h"

#include <cstdint>
#include <cstring>

namespace vorantis {

std::string Counted(std::size_t n, std::string_view noun) {
  std::string text = std::to_string(n);
  text.append(" ").append(noun);
  if (n != 1) text += 's';
  return text;
}

std::size_t Utf8SequenceLength(std::string_view s) {
  unsigned char c = s[0];
  if (c < 0x80) return 1;
  // Lead bytes 0x80 to 0xC1 give 0: they are continuations, or lead bytes whose two-byte forms are
  // always overlong.
  std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
  if (length == 0 || c > 0xF4 || s.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if (!IsUtf8Continuation(s[i])) return 0;
  }
  unsigned char second = s[1];
  // These second-byte bounds reject overlong three- and four-byte forms, the surrogates U+D800 to
  // U+DFFF and values above U+10FFFF; for example, E0 80 80 would be an overlong U+0000.
  if (c == 0xE0 && second < 0xA0) return 0;
  if (c == 0xED && second >= 0xA0) return 0;
  if (c == 0xF0 && second < 0x90) return 0;
  if (c == 0xF4 && second >= 0x90) return 0;
  return length;
}

Utf8Character FirstUtf8Character(std::string_view text) {
  const std::size_t length = Utf8SequenceLength(text);
  if (length == 0) return {kReplacementCharacter, 1};
  return {text.substr(0, length), length};
}

namespace {

bool IsValidUtf8(std::string_view bytes) {
  // Most source text is ASCII: pass it eight bytes at a time.
  while (bytes.size() >= 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data(), 8);
    // A word with any top bit set ends the fast pass, and the byte-wise loop rechecks it from its
    // start.
    if (word & 0x8080808080808080u) break;
    bytes.remove_prefix(8);
  }
  while (!bytes.empty()) {
    std::size_t length = Utf8SequenceLength(bytes);
    if (length == 0) return false;
    bytes.remove_prefix(length);
  }
  return true;
}

}  // namespace

std::string DecodeUtf8OrLatin1(std::string_view bytes) {
  if (IsValidUtf8(bytes)) return std::string(bytes);
  std::string text;
  text.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    if (c < 0x80) {
      text += static_cast<char>(c);
    } else {
      // A Latin-1 byte stands for the same code point, so 0xE9 becomes C3 A9.
      text += static_cast<char>(0xC0 | (c >> 6));
      text += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return text;
}

std::string_view TrimSpaces(std::string_view text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace vorantis
