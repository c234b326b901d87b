/*
 * Checks ReadNumber, which reads a signed decimal, $-hexadecimal or %-binary number after leading
 * blanks and stops at the first character that does not fit. Also checks the Element attribute
 * lookups: keys match in any case, the first matching pair wins, and values compare whole after
 * upper-casing.
 */
#include <gtest/gtest.h>

#include "attributes.h"

namespace vorantis {
namespace {

// "%102" stops at the 2, which leaves binary 10, that is 2; "$" or "-" alone gives 0.
TEST(ReadNumber, ReadsDecimalHexadecimalAndBinaryUntilTheFirstMisfit) {
  struct Case {
    const char* text;
    int value;
  } cases[] = {
      {"42", 42},    {"  \t-7", -7}, {"+3", 3},     {"$ff", 255}, {"$1Fz", 31},
      {"%101", 5},   {"%102", 2},    {"12abc", 12}, {"abc", 0},   {"", 0},
      {"-$10", -16}, {" 1 2", 1},    {"$", 0},      {"-", 0},     {"2147483647", 2147483647},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST(Attribute, KeysMatchInAnyCaseAndTheFirstPairWins) {
  Element e = Element::Of(ElementKind::Button).Key("Margin", "4").Key("MARGIN", "9").Key("x", "");
  EXPECT_EQ(Attribute(e, "MARGIN"), "4");
  EXPECT_EQ(Attribute(e, "margin"), "4");
  EXPECT_EQ(Attribute(e, "missing"), "");
  EXPECT_EQ(NumberAttribute(e, "x", 7), 7) << "an empty value gives the default";
  EXPECT_EQ(NumberAttribute(e, "MARGIN", 7), 4);
}

TEST(Attribute, ValuesCompareWithWordsAfterUpperCasing) {
  Element e = Element::Of(ElementKind::Button).Key("DISABLED", "yEs").Key("FOLDED", "yes please");
  EXPECT_TRUE(AttributeIs(e, "disabled", "YES"));
  EXPECT_FALSE(AttributeIs(e, "FOLDED", "YES"));
  EXPECT_EQ(UpperCase("item:2 é"), "ITEM:2 é");
}

}  // namespace
}  // namespace vorantis
