#pragma once

// The hot loop of the scanner: finding the next byte that the main loop must look at.

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "sources/file_scan.h"
#include "sources/keywords.h"

namespace vorantis::scanning {

// Must the main loop look at the byte at p itself? Yes for quotes and comments, and for
// a keyword's first letter at the start of a word. Every other byte only moves the
// in-word flag, which the byte before tells anyway, or is a line end, which the
// skipping counts itself.
inline bool IsStop(const char* p) {
  std::uint8_t current = kByteClasses[static_cast<unsigned char>(p[0])];
  std::uint8_t previous = kByteClasses[static_cast<unsigned char>(p[-1])];
  return (current & (kQuote | kComment)) ||
         ((current & kKeywordStart) && !(previous & kIdentifier));
}

#if defined(__SSE2__)

// Bytes of `x` in [low, high], as 0xFF lanes.
inline __m128i InRange(__m128i x, char low, char high) {
  __m128i offset = _mm_sub_epi8(x, _mm_set1_epi8(low));
  return _mm_cmpeq_epi8(_mm_min_epu8(offset, _mm_set1_epi8(static_cast<char>(high - low))), offset);
}

inline __m128i Equal(__m128i x, char c) { return _mm_cmpeq_epi8(x, _mm_set1_epi8(c)); }

inline __m128i Load(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// The rule of IsStop for the sixteen bytes at p, narrowed further: a word start
// counts only when its first two letters begin some keyword. The narrowing only skips
// words that cannot be keywords, so the main loop decides alike.
inline unsigned StopMask(const char* p) {
  const __m128i caseBit = _mm_set1_epi8(0x20);
  __m128i previous = Load(p - 1), current = Load(p);
  __m128i special =
      _mm_or_si128(_mm_or_si128(Equal(current, ';'), Equal(current, '"')), Equal(current, '\''));
  __m128i first = _mm_or_si128(current, caseBit);
  __m128i second = _mm_or_si128(Load(p + 1), caseBit);
  __m128i keywordStart = _mm_setzero_si128();
  for (std::size_t i = 0; i < kLeadingPairs.Count; ++i) {
    const LeadingPair pair = kLeadingPairs.Pairs[i];
    keywordStart = _mm_or_si128(
        keywordStart, _mm_and_si128(Equal(first, pair.First), Equal(second, pair.Second)));
  }
  __m128i previousIdentifier =
      _mm_or_si128(InRange(_mm_or_si128(previous, caseBit), 'a', 'z'),
                   _mm_or_si128(InRange(previous, '0', '9'), Equal(previous, '_')));
  __m128i stops = _mm_or_si128(special, _mm_andnot_si128(previousIdentifier, keywordStart));
  return static_cast<unsigned>(_mm_movemask_epi8(stops));
}

// Line ends among the sixteen bytes at p as 0xFF lanes: every LF, and every CR not
// followed by LF.
inline __m128i LineEnds(const char* p) {
  __m128i current = Load(p);
  __m128i lonelyReturn = _mm_andnot_si128(Equal(Load(p + 1), '\n'), Equal(current, '\r'));
  return _mm_or_si128(Equal(current, '\n'), lonelyReturn);
}

#endif

/// The first byte at or after `p` that is a line end or `quote`, or `end`. Comments
/// pass a line end as `quote`; string and character constants their quote.
inline const char* FindLineEndOr(const char* p, const char* end, char quote) {
#if defined(__SSE2__)
  while (end - p >= 16) {
    __m128i bytes = Load(p);
    __m128i found =
        _mm_or_si128(_mm_or_si128(Equal(bytes, '\r'), Equal(bytes, '\n')), Equal(bytes, quote));
    if (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(found)))
      return p + std::countr_zero(mask);
    p += 16;
  }
#endif
  while (p < end && !IsLineEnd(*p) && *p != quote) ++p;
  return p;
}

// A comment or a constant starting at p, as the main loop treats it: a comment runs to
// the line end, a constant to its closing quote or the line end. Returns where the
// skipping goes on: the line end itself (still to be counted), or past the quote.
inline const char* SkipCommentOrConstant(const char* p, const char* end) {
  if (*p == ';') return FindLineEndOr(p, end, '\n');
  const char* close = FindLineEndOr(p + 1, end, *p);
  return close < end && *close == *p ? close + 1 : close;
}

// Eight bytes at p as a number, each byte folded as the keyword table's prefixes are.
inline std::uint64_t LowerWord(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word | 0x2020202020202020u;
}

// False when the word at p cannot be a keyword because it does not begin as every
// keyword with its first letter does; true otherwise, and always near the end, where
// the bytes cannot be read ahead. Needs little-endian order.
inline bool MayBeKeyword(const char* p, const char* end) {
  if (std::endian::native != std::endian::little || end - p < 16) return true;
  const std::uint64_t word = LowerWord(p);
  const std::size_t letter = static_cast<unsigned char>(word) - std::size_t{'a'};
  if (letter >= kSharedPrefixes.size()) return true;
  const SharedPrefix& prefix = kSharedPrefixes[letter];
  return (word & prefix.Masks[0]) == prefix.Words[0] &&
         (LowerWord(p + 8) & prefix.Masks[1]) == prefix.Words[1];
}

/// The first byte at or after `p` that may start a keyword, or `end`. Comments and
/// constants are passed over as the main loop would. A byte returned is never inside a
/// word. Reads the byte before `p` and the byte at `end`, so `p` must not be the first
/// byte of the buffer.
inline const char* SkipToKeywordCandidate(const char* p, const char* end) {
#if defined(__SSE2__)
  while (end - p >= 16) {
    unsigned stops = StopMask(p);
    if (!stops) {
      p += 16;
      continue;
    }
    const char* stop = p + std::countr_zero(stops);
    if (!(kByteClasses[static_cast<unsigned char>(*stop)] & kIdentifier)) {
      p = SkipCommentOrConstant(stop, end);
    } else if (MayBeKeyword(stop, end)) {
      return stop;
    } else {
      p = stop + 1;  // inside the word now: the rest of it is passed
    }
  }
#endif
  while (p < end) {
    if (!IsStop(p)) {
      ++p;
    } else if (!(kByteClasses[static_cast<unsigned char>(*p)] & kIdentifier)) {
      p = SkipCommentOrConstant(p, end);
    } else if (MayBeKeyword(p, end)) {
      return p;
    } else {
      ++p;
    }
  }
  return p;
}

/// The line ends in [p, end): every LF, and every CR not followed by LF, so that CR LF,
/// a lone CR and a lone LF each count once. Reads the byte at `end`.
inline int CountLineEnds(const char* p, const char* end) {
  int count = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  while (end - p >= 16) {
    // Each lane counts up to 255 line ends before the lanes are summed.
    __m128i lanes = zero;
    for (int round = 0; round < 255 && end - p >= 16; ++round, p += 16) {
      lanes = _mm_sub_epi8(lanes, LineEnds(p));
    }
    __m128i sums = _mm_sad_epu8(lanes, zero);
    count += _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4);
  }
#endif
  for (; p < end; ++p) {
    if (*p == '\n' || (*p == '\r' && p[1] != '\n')) ++count;
  }
  return count;
}

}  // namespace vorantis::scanning
