#pragma once
// Attribute look-up on element records and the value readings every kind shares.

#include <string>
#include <string_view>

#include "description.h"

namespace vorantis {

/// ASCII upper case; other bytes are kept.
std::string UpperCase(std::string_view text);

/// The value of the first pair whose key equals `key` in any case; "" when there is none.
std::string Attribute(const Element& e, std::string_view key);

/// Upper-cased value of the key, for comparing with words such as "YES".
std::string UpperAttribute(const Element& e, std::string_view key);

/// Blanks and tabs skipped, an optional sign, then decimal digits, "$" and hexadecimal digits
/// or "%" and binary digits; stops at the first character that does not fit; no digits give 0.
int ReadNumber(std::string_view text);

/// The key's number, or `fallback` when its value is empty.
int NumberAttribute(const Element& e, std::string_view key, int fallback);

/// Whether the upper-cased value of the key equals `word`.
bool AttributeIs(const Element& e, std::string_view key, std::string_view word);

}  // namespace vorantis
