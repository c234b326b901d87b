#pragma once

#include <string>
#include <string_view>

/// Source bytes as UTF-8 text: kept as they are when they already are valid UTF-8,
/// otherwise read as Latin-1, the single-byte code page most old sources were saved in.
std::string DecodeSourceText(std::string_view bytes);

/// Length of the well-formed UTF-8 sequence at the start of `bytes` (not empty), or 0 when
/// it starts with none: overlong forms, surrogates and values above U+10FFFF are invalid.
std::size_t Utf8SequenceLength(std::string_view bytes);

/// `text` without spaces (not tabs) at either end.
std::string_view TrimSpaces(std::string_view text);
