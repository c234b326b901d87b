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

/// `text` without spaces (not tabs) at either end.
std::string_view TrimSpaces(std::string_view text);

}  // namespace vorantis
