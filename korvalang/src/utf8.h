#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kl {

/// Decodes UTF-8 into code points (invalid bytes become one code point each).
std::vector<uint32_t> DecodeUtf8(const std::string& s);
std::string EncodeUtf8(const std::vector<uint32_t>& cps, size_t from = 0, size_t count = SIZE_MAX);
void AppendUtf8(std::string& out, uint32_t cp);
/// Number of code points.
int64_t CodePointCount(const std::string& s);
/// Byte offset of code point `index` (the size when past the end).
size_t ByteOffset(const std::string& s, int64_t index);

}  // namespace kl
