// Bytes of unknown encoding as UTF-8, and trimming. The saved choices and the source
// scanner both decode through DecodeUtf8OrLatin1, so the rows below fix the one rule
// they share: valid UTF-8 as the Unicode standard's table of well-formed sequences
// defines it stays as it is; anything else is Latin-1 throughout.

#include "platform/text.h"

#include <gtest/gtest.h>

#include <string>

namespace vorantis {

using namespace std::string_literals;

TEST(DecodeUtf8OrLatin1, KeepsWellFormedUtf8AndReadsAnythingElseAsLatin1) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
  } cases[] = {
      {"empty", "", ""},
      {"ASCII with a NUL", "a\0b"s, "a\0b"s},
      {"two bytes, lowest", "\xC2\x80", "\xC2\x80"},
      {"two bytes", "d\xC3\xA9j\xC3\xA0", "d\xC3\xA9j\xC3\xA0"},
      {"three bytes, lowest", "\xE0\xA0\x80", "\xE0\xA0\x80"},
      {"three bytes", "\xE2\x82\xAC", "\xE2\x82\xAC"},
      {"last before the surrogates", "\xED\x9F\xBF", "\xED\x9F\xBF"},
      {"first after the surrogates", "\xEE\x80\x80", "\xEE\x80\x80"},
      {"four bytes, lowest", "\xF0\x90\x80\x80", "\xF0\x90\x80\x80"},
      {"highest code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
      // A byte order mark is U+FEFF, well-formed text; removing it is the caller's choice.
      {"byte order mark", "\xEF\xBB\xBFx", "\xEF\xBB\xBFx"},
      {"Latin-1", "d\xE9j\xE0", "d\xC3\xA9j\xC3\xA0"},
      {"Latin-1 after eight ASCII bytes", "abcdefgh\xFF", "abcdefgh\xC3\xBF"},
      {"lone continuation byte", "\x80", "\xC2\x80"},
      {"overlong two bytes", "\xC0\x80", "\xC3\x80\xC2\x80"},
      {"overlong two bytes, highest", "\xC1\xBF", "\xC3\x81\xC2\xBF"},
      {"overlong three bytes", "\xE0\x80\xAF", "\xC3\xA0\xC2\x80\xC2\xAF"},
      {"overlong four bytes", "\xF0\x8F\xBF\xBF", "\xC3\xB0\xC2\x8F\xC2\xBF\xC2\xBF"},
      {"surrogate, first", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},
      {"surrogate, last", "\xED\xBF\xBF", "\xC3\xAD\xC2\xBF\xC2\xBF"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xC2\x80\xC2\x80"},
      {"lead byte F5", "\xF5\x80\x80\x80", "\xC3\xB5\xC2\x80\xC2\x80\xC2\x80"},
      {"five-byte form", "\xF8\x88\x80\x80\x80", "\xC3\xB8\xC2\x88\xC2\x80\xC2\x80\xC2\x80"},
      {"cut off at the end, two bytes", "a\xC3", "a\xC3\x83"},
      {"cut off at the end, four bytes", "\xF0\x9D\x84", "\xC3\xB0\xC2\x9D\xC2\x84"},
      {"cut off before ASCII", "\xE2\x82x", "\xC3\xA2\xC2\x82x"},
      // One bad byte makes the whole text Latin-1, its well-formed sequences included.
      {"UTF-8 then Latin-1", "\xC3\xA9\xE9", "\xC3\x83\xC2\xA9\xC3\xA9"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeUtf8OrLatin1(c.bytes), c.text) << c.name;
}

TEST(TrimSpaces, RemovesSpacesAtBothEndsOnly) {
  struct Case {
    std::string_view text;
    std::string_view trimmed;
  } cases[] = {
      {"", ""}, {"   ", ""}, {"  a b  ", "a b"}, {"\ta\t", "\ta\t"}, {" \t a", "\t a"},
  };
  for (const Case& c : cases) EXPECT_EQ(TrimSpaces(c.text), c.trimmed) << '"' << c.text << '"';
}

}  // namespace vorantis
