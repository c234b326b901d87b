#pragma once
// Text as the program holds it: UTF-8 in a std::string.

#include <string>
#include <string_view>

namespace vorantis {

/// Bytes of unknown encoding as UTF-8 text. Bytes that are valid UTF-8 as the Unicode
/// standard defines it (no overlong forms, no surrogates, nothing above U+10FFFF, no
/// sequence cut off at the end) are kept as they are; otherwise every byte is read as a
/// Latin-1 character, so text saved by an older single-byte editor loses nothing. A byte
/// order mark is ordinary text here: callers that honour one remove it first.
std::string DecodeUtf8OrLatin1(std::string_view bytes);

/// Length of the well-formed UTF-8 sequence at the start of `bytes` (not empty), or 0 when
/// it starts with none: overlong forms, surrogates and values above U+10FFFF are invalid.
std::size_t Utf8SequenceLength(std::string_view bytes);

/// True for a byte that continues a UTF-8 sequence (10xxxxxx), where no character starts.
constexpr bool IsUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

/// "1 test", "3 tests": `n` and the noun, with an "s" unless `n` is 1.
std::string Counted(std::size_t n, std::string_view noun);

/// U+FFFD, which stands for bytes that are not text.
inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

/// The first character of `text` (not empty) as well-formed UTF-8: its sequence as it is, or
/// kReplacementCharacter for a first byte that starts none. `length` is how many bytes of
/// `text` it stands for (1 for a replaced byte).
struct Utf8Character {
  std::string_view shown;
  std::size_t length = 0;
};
Utf8Character FirstUtf8Character(std::string_view text);

/// `text` without spaces (not tabs) at either end.
std::string_view TrimSpaces(std::string_view text);

}  // namespace vorantis
