/*
 * Converts between UTF-8 bytes and code points without validating them. The lead byte alone fixes
 * a sequence's length, and continuation bytes add only their low six bits. A truncated sequence or
 * a stray byte becomes one code point of its own. Counting and offset lookup step through the
 * bytes by the same rule as decoding, so their indexes agree with DecodeUtf8's output.
 */
#include "utf8.h"

namespace kl {

// Lead bytes 110xxxxx give 2, 1110xxxx give 3 and 11110xxx give 4. ASCII, continuation bytes and
// 0xF8 and above give 1.
static size_t SequenceLength(unsigned char c) {
  return c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
}

std::vector<uint32_t> DecodeUtf8(const std::string& s) {
  std::vector<uint32_t> out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = SequenceLength(c);
    // A sequence cut off by the end of the string decodes its lead byte alone.
    if (i + n > s.size()) n = 1;
    // 0x7F >> n keeps the lead byte's payload: for n = 2 the mask 0x1F keeps five bits, and for n
    // = 4 the mask 0x07 keeps three.
    uint32_t cp = n == 1 ? c : c & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += n;
  }
  return out;
}

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | ((cp >> 18) & 0x07));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string EncodeUtf8(const std::vector<uint32_t>& cps, size_t from, size_t count) {
  std::string out;
  // Stops at the end of cps or after count code points, whichever comes first; a from past the end
  // gives an empty string.
  for (size_t i = from; i < cps.size() && i - from < count; ++i) AppendUtf8(out, cps[i]);
  return out;
}

int64_t CodePointCount(const std::string& s) {
  int64_t n = 0;
  for (size_t i = 0; i < s.size(); ++n) {
    size_t len = SequenceLength(static_cast<unsigned char>(s[i]));
    i += i + len > s.size() ? 1 : len;
  }
  return n;
}

size_t ByteOffset(const std::string& s, int64_t index) {
  size_t i = 0;
  for (int64_t k = 0; k < index && i < s.size(); ++k) {
    size_t len = SequenceLength(static_cast<unsigned char>(s[i]));
    i += i + len > s.size() ? 1 : len;
  }
  return i;
}

}  // namespace kl
