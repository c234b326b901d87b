#pragma once

// The keywords the scanner looks for, and the quick checks its hot loop derives from them
// at compile time: a new keyword is one line in the table.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vorantis::scanning {

enum class Construct {
  IncludePath,
  IncludeFile,
  XIncludeFile,
  Options,
  Assert,
  AssertString,
  AssertEqual,
  AssertClose,
  TestProcedure
};

struct Keyword {
  std::string_view Text;  // as written in messages
  Construct Kind;
  std::string_view EntryKind;  // framework constant, for test procedures
};

/// The framework constant of the entries that are tests; the other kinds frame them.
inline constexpr std::string_view kTestEntryKind = "#Vorantis_Test";
inline constexpr std::string_view kStartupEntryKind = "#Vorantis_Startup";
inline constexpr std::string_view kShutdownEntryKind = "#Vorantis_Shutdown";
inline constexpr std::string_view kBeforeEntryKind = "#Vorantis_Before";
inline constexpr std::string_view kAfterEntryKind = "#Vorantis_After";

inline constexpr Keyword kKeywords[] = {
    {"IncludePath", Construct::IncludePath, ""},
    {"IncludeFile", Construct::IncludeFile, ""},
    {"XIncludeFile", Construct::XIncludeFile, ""},
    {"VorantisOptions", Construct::Options, ""},
    {"Assert", Construct::Assert, ""},
    {"AssertString", Construct::AssertString, ""},
    {"AssertEqual", Construct::AssertEqual, ""},
    {"AssertClose", Construct::AssertClose, ""},
    {"ProcedureUnit", Construct::TestProcedure, kTestEntryKind},
    {"ProcedureUnitStartup", Construct::TestProcedure, kStartupEntryKind},
    {"ProcedureUnitShutdown", Construct::TestProcedure, kShutdownEntryKind},
    {"ProcedureUnitBefore", Construct::TestProcedure, kBeforeEntryKind},
    {"ProcedureUnitAfter", Construct::TestProcedure, kAfterEntryKind},
};

/// A byte as the scanner compares it: ASCII letters in lower case. Other bytes may change
/// too, but never into a lower-case letter, and equal bytes stay equal.
constexpr char Folded(char c) { return static_cast<char>(c | 0x20); }

constexpr bool IsAsciiLetter(char c) { return Folded(c) >= 'a' && Folded(c) <= 'z'; }

constexpr bool IsIdentifierByte(char c) {
  return IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '_';
}

// The checks below rely on every keyword being a word of at least two bytes that starts
// with a letter; MatchKeyword keeps its lengths in 32 bits.
constexpr bool KeywordsAreWords() {
  for (const Keyword& keyword : kKeywords) {
    if (keyword.Text.size() < 2 || keyword.Text.size() >= 32) return false;
    if (!IsAsciiLetter(keyword.Text[0])) return false;
    for (char c : keyword.Text) {
      if (!IsIdentifierByte(c)) return false;
    }
  }
  return true;
}
static_assert(KeywordsAreWords());

/// True when some keyword begins with the letter `c`, in either case.
constexpr bool BeginsKeyword(char c) {
  for (const Keyword& keyword : kKeywords) {
    if (IsAsciiLetter(c) && Folded(keyword.Text[0]) == Folded(c)) return true;
  }
  return false;
}

/// The first two bytes of a keyword, folded.
struct LeadingPair {
  char First;
  char Second;
  bool operator==(const LeadingPair&) const = default;
};

/// The distinct leading pairs of the table, in its order: the first `Count` of `Pairs`.
struct LeadingPairs {
  std::array<LeadingPair, std::size(kKeywords)> Pairs{};
  std::size_t Count = 0;
};

constexpr LeadingPairs FindLeadingPairs() {
  LeadingPairs found;
  for (const Keyword& keyword : kKeywords) {
    const LeadingPair pair{Folded(keyword.Text[0]), Folded(keyword.Text[1])};
    bool seen = false;
    for (std::size_t i = 0; i < found.Count; ++i) seen = seen || found.Pairs[i] == pair;
    if (!seen) found.Pairs[found.Count++] = pair;
  }
  return found;
}

inline constexpr LeadingPairs kLeadingPairs = FindLeadingPairs();

/// The longest prefix (up to 16 bytes) that every keyword beginning with one letter
/// shares, folded, as two little-endian words of eight bytes and the masks of the bytes
/// that count in each. A letter that begins no keyword has empty masks.
struct SharedPrefix {
  std::array<std::uint64_t, 2> Words{};
  std::array<std::uint64_t, 2> Masks{};
};

constexpr std::size_t SharedLength(std::string_view a, std::string_view b) {
  std::size_t n = 0;
  while (n < a.size() && n < b.size() && n < 16 && Folded(a[n]) == Folded(b[n])) ++n;
  return n;
}

constexpr SharedPrefix MakeSharedPrefix(char letter) {
  std::string_view first;  // the first keyword with that letter, if any
  std::size_t length = 0;
  for (const Keyword& keyword : kKeywords) {
    if (Folded(keyword.Text[0]) != letter) continue;
    if (first.empty()) {
      first = keyword.Text;
      length = 16;
    }
    length = std::min(length, SharedLength(first, keyword.Text));
  }
  SharedPrefix prefix;
  for (std::size_t i = 0; i < length; ++i) {
    const std::uint64_t byte = static_cast<unsigned char>(Folded(first[i]));
    prefix.Words[i / 8] |= byte << (8 * (i % 8));
    prefix.Masks[i / 8] |= std::uint64_t{0xFF} << (8 * (i % 8));
  }
  return prefix;
}

/// The shared prefix of each letter, "a" to "z".
inline constexpr auto kSharedPrefixes = [] {
  std::array<SharedPrefix, 26> prefixes{};
  for (std::size_t i = 0; i < prefixes.size(); ++i)
    prefixes[i] = MakeSharedPrefix(static_cast<char>('a' + i));
  return prefixes;
}();

}  // namespace vorantis::scanning
