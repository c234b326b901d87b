/*
 * Checks the two JSON writers. JsonString must turn any byte string into one quoted JSON literal,
 * escaping quotes, backslashes, control bytes and two separator characters while keeping other
 * valid UTF-8 as raw bytes. JsonObject must write its type member first and then every other
 * member in call order, all on one line.
 */
#include "report/json_text.h"

#include <gtest/gtest.h>

#include <string>

namespace vorantis {
namespace {

using namespace std::string_literals;

// What a JSON parser must read back: the text, with U+FFFD for every stray byte.
TEST(JsonStringTest, EveryTextBecomesOneValidString) {
  // Each case pairs the raw input with the exact literal expected, quotes included, so even the
  // empty text must give two quotes.
  const struct {
    std::string text;
    std::string json;
  } cases[] = {
      {"", R"("")"},
      {"plain text", R"("plain text")"},
      {"say \"hi\" \\ there", R"("say \"hi\" \\ there")"},
      {"tab\there\nline\rcr\b\f", R"("tab\there\nline\rcr\b\f")"},
      {"nul\0one\x01 esc\x1B del\x7F"s, R"("nul\u0000one\u0001 esc\u001b del\u007f")"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
       "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\""},
      {"C1 \xC2\x9B stays", "\"C1 \xC2\x9B stays\""},
      {"line\xE2\x80\xA8sep\xE2\x80\xA9", R"("line\u2028sep\u2029")"},
      // Stray, overlong, surrogate, cut off: each byte that starts no character is one U+FFFD.
      {"\xFF\xFE", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"end\xE2\x82", "\"end\xEF\xBF\xBD\xEF\xBF\xBD\""},
  };
  // The input is streamed after a mismatch so the failing case can be told apart in the message.
  for (const auto& c : cases) EXPECT_EQ(JsonString(c.text), c.json) << c.text;
}

TEST(JsonObjectTest, MembersFollowTheTypeInTheOrderAdded) {
  // -1 comes out as null while 12 is kept, and an empty Texts list still gives [].
  const std::string line = JsonObject("test_failed")
                               .Text("test", "A\"b")
                               .Number("number", -3)
                               .NumberOrNull("line", -1)
                               .NumberOrNull("known", 12)
                               .Flag("written", true)
                               .Texts("tests", {"x", "y"})
                               .Texts("none", {})
                               .Line();
  EXPECT_EQ(line, R"({"type":"test_failed","test":"A\"b","number":-3,"line":null,"known":12,)"
                  R"("written":true,"tests":["x","y"],"none":[]})");
}

}  // namespace
}  // namespace vorantis
