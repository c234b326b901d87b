#pragma once

// The hot loop of the scanner: finding the next byte that the main loop must look at.

#include <array>
#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "sources/file_scan.h"

namespace scanning {

// For a byte and the byte before it: must the main loop look at this byte itself?
// Yes for quotes and comments, and for a keyword's first letter at the start of a
// word. Every other byte only moves the in-word flag, which the byte before tells
// anyway, or is a line end, which the skipping counts itself.
constexpr std::array<bool, 65536> MakeStopPairs() {
  std::array<bool, 65536> stops{};
  for (int previous = 0; previous < 256; ++previous) {
    for (int current = 0; current < 256; ++current) {
      std::uint8_t cls = kByteClasses[current];
      bool wordStart = (cls & kKeywordStart) && !(kByteClasses[previous] & kIdentifier);
      stops[previous | (current << 8)] = (cls & (kQuote | kComment)) || wordStart;
    }
  }
  return stops;
}

inline constexpr std::array<bool, 65536> kStopPairs = MakeStopPairs();

inline bool IsStop(const char* p) {
  return kStopPairs[static_cast<unsigned char>(p[-1]) | (static_cast<unsigned char>(p[0]) << 8)];
}

#if defined(__SSE2__)

// Bytes of `x` in [low, high], as 0xFF lanes.
inline __m128i InRange(__m128i x, char low, char high) {
  __m128i offset = _mm_sub_epi8(x, _mm_set1_epi8(low));
  return _mm_cmpeq_epi8(_mm_min_epu8(offset, _mm_set1_epi8(static_cast<char>(high - low))), offset);
}

inline __m128i Equal(__m128i x, char c) { return _mm_cmpeq_epi8(x, _mm_set1_epi8(c)); }

// Set bits of a 16-bit mask, without the library call that std::popcount becomes on
// processors that may lack the instruction.
inline int CountBits16(unsigned x) {
  x = x - ((x >> 1) & 0x5555);
  x = (x & 0x3333) + ((x >> 2) & 0x3333);
  x = (x + (x >> 4)) & 0x0F0F;
  return static_cast<int>((x + (x >> 8)) & 0x1F);
}

inline __m128i Load(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// Line ends among the sixteen bytes at p: every LF, and every CR not followed by LF.
inline unsigned LineEndMask(const char* p) {
  __m128i current = Load(p);
  __m128i lineFeed = Equal(current, '\n');
  __m128i lineFeedNext = Equal(Load(p + 1), '\n');
  __m128i lonelyReturn = _mm_andnot_si128(lineFeedNext, Equal(current, '\r'));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(lineFeed, lonelyReturn)));
}

// The rule of kStopPairs for the sixteen bytes at p, narrowed further: a word start
// counts only when its first two letters begin some keyword (in, xi, vo, as, pr). The
// narrowing only skips words that cannot be keywords, so the main loop decides alike.
inline unsigned StopMask(const char* p) {
  const __m128i caseBit = _mm_set1_epi8(0x20);
  __m128i previous = Load(p - 1), current = Load(p);
  __m128i special = _mm_or_si128(_mm_or_si128(Equal(current, ';'), Equal(current, '"')), Equal(current, '\''));
  __m128i first = _mm_or_si128(current, caseBit);
  __m128i second = _mm_or_si128(Load(p + 1), caseBit);
  auto pair = [&](char a, char b) { return _mm_and_si128(Equal(first, a), Equal(second, b)); };
  __m128i keywordStart = _mm_or_si128(_mm_or_si128(pair('i', 'n'), pair('x', 'i')),
                                      _mm_or_si128(pair('v', 'o'), _mm_or_si128(pair('a', 's'), pair('p', 'r'))));
  __m128i previousIdentifier =
      _mm_or_si128(InRange(_mm_or_si128(previous, caseBit), 'a', 'z'),
                   _mm_or_si128(InRange(previous, '0', '9'), Equal(previous, '_')));
  __m128i stops = _mm_or_si128(special, _mm_andnot_si128(previousIdentifier, keywordStart));
  return static_cast<unsigned>(_mm_movemask_epi8(stops));
}

#endif

/// The first byte at or after `p` that the main loop must look at, or `end`; adds the
/// line ends it passes to `lines`. Reads the byte before `p` and up to sixteen bytes
/// after `end`, so `p` must not be the first byte of the buffer and the buffer needs a
/// blank after `end`.
inline const char* SkipPlainBytes(const char* p, const char* end, int& lines) {
#if defined(__SSE2__)
  while (end - p >= 16) {
    unsigned lineEnds = LineEndMask(p);
    if (unsigned stops = StopMask(p)) {
      lines += CountBits16(lineEnds & ((stops & -stops) - 1));
      return p + std::countr_zero(stops);
    }
    lines += CountBits16(lineEnds);
    p += 16;
  }
#endif
  for (; p < end; ++p) {
    if (IsStop(p)) return p;
    if (*p == '\n' || (*p == '\r' && p[1] != '\n')) ++lines;
  }
  return p;
}

/// The first byte at or after `p` that is a line end or `quote`, or `end`. Comments
/// pass a line end as `quote`; string and character constants their quote.
inline const char* FindLineEndOr(const char* p, const char* end, char quote) {
#if defined(__SSE2__)
  while (end - p >= 16) {
    __m128i bytes = Load(p);
    __m128i found = _mm_or_si128(_mm_or_si128(Equal(bytes, '\r'), Equal(bytes, '\n')), Equal(bytes, quote));
    if (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(found))) return p + __builtin_ctz(mask);
    p += 16;
  }
#endif
  while (p < end && !IsLineEnd(*p) && *p != quote) ++p;
  return p;
}

}  // namespace scanning
