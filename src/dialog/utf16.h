#pragma once
// Conversion between the UTF-8 text held in memory and the UTF-16LE strings of descriptions.

#include <string>
#include <string_view>

namespace vorantis {

/// Appends `text` as UTF-16LE code units (no terminator). Invalid UTF-8 becomes U+FFFD.
void AppendUtf16LE(std::string_view text, std::string* out);

/// Encodes one code point as UTF-8.
void AppendUtf8(char32_t code, std::string* out);

/// Decodes UTF-16LE code units to UTF-8; unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(const std::u16string& units);

}  // namespace vorantis
