// The hot loop's quick checks are derived from the keyword table: every keyword of the
// table, in any case and wherever it stands in the buffer, must reach the main loop.
// A keyword added to the table is checked here without a new line in this file.

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "sources/keywords.h"
#include "sources/plain_bytes.h"

namespace vorantis {

namespace {

enum class Spelling { AsWritten, Upper, Lower };

std::string Spelled(std::string_view text, Spelling spelling) {
  std::string spelled(text);
  for (char& c : spelled) {
    const int byte = static_cast<unsigned char>(c);
    if (spelling == Spelling::Upper) c = static_cast<char>(std::toupper(byte));
    if (spelling == Spelling::Lower) c = static_cast<char>(std::tolower(byte));
  }
  return spelled;
}

// Numbers and blanks, ending with a blank: keywords begin with a letter.
std::string Filler(std::size_t length) {
  std::string filler;
  for (std::size_t i = 0; i < length; ++i) filler += i % 3 == 2 ? ' ' : '9';
  if (!filler.empty()) filler.back() = ' ';
  return filler;
}

// Offsets and tails wide enough that the keyword is met both by the sixteen-byte steps
// and by the byte steps near the end of the buffer.
TEST(KeywordTable, EveryKeywordInAnyCaseReachesTheMainLoop) {
  for (const scanning::Keyword& keyword : scanning::kKeywords) {
    for (Spelling spelling : {Spelling::AsWritten, Spelling::Upper, Spelling::Lower}) {
      const std::string word = Spelled(keyword.Text, spelling);
      for (std::size_t offset = 0; offset <= 40; ++offset) {
        for (std::size_t tail = 0; tail <= 24; ++tail) {
          // A blank before the buffer and a line end after it, as the reader hands out.
          std::string text = " ";
          text += Filler(offset) + word + "(" + Filler(tail) + "\n";
          const char* p = text.data() + 1;
          const char* end = text.data() + text.size() - 1;
          EXPECT_EQ(scanning::SkipToKeywordCandidate(p, end) - p, static_cast<long>(offset))
              << word << " after " << offset << " bytes, " << tail << " before the end";
        }
      }
    }
  }
}

}  // namespace

}  // namespace vorantis
