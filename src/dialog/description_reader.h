#pragma once
// Reads a compiled dialog description: little-endian 32-bit integers and zero-ended UTF-16LE
// strings, element records nested in order, then the root window's shortcut triples.

#include <string>
#include <string_view>

#include "description.h"

namespace vorantis {

/// Deepest element nesting a description may have.
constexpr int kMaxDescriptionDepth = 64;

/// Parses `bytes` into *out. Returns false and fills *error (naming the byte offset) when the
/// data ends inside a record, a count is negative or the nesting is deeper than
/// kMaxDescriptionDepth. Bytes after the shortcut list's terminator are ignored.
bool ReadDescription(std::string_view bytes, Description* out, std::string* error);

}  // namespace vorantis
