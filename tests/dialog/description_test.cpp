/*
 * Tests for the binary dialog description, with input that Bytes assembles by hand apart from the
 * writer. Each element is seven 32-bit integers, then name, text, two reserved strings and its
 * pairs, then its children closed by -1, and a shortcut list follows the root. The tests read
 * every field, write the same bytes back and round-trip text beyond ASCII. They expect errors on
 * truncation, negative pair counts, bad shortcuts and deep nesting.
 */
#include <gtest/gtest.h>

#include "description_reader.h"
#include "description_writer.h"

namespace vorantis {
namespace {

// Assembles description bytes by hand, independently of the writer.
struct Bytes {
  std::string data;
  Bytes& Int(int v) {
    // Low byte first; the cast to unsigned turns -1 into four 0xFF bytes.
    for (int k = 0; k < 4; ++k)
      data.push_back(static_cast<char>((static_cast<unsigned>(v) >> (8 * k)) & 0xFF));
    return *this;
  }
  Bytes& Str(const std::u16string& s) {
    // Each UTF-16 code unit goes low byte first, followed by a two-byte zero terminator.
    for (char16_t u : s) {
      data.push_back(static_cast<char>(u & 0xFF));
      data.push_back(static_cast<char>(u >> 8));
    }
    data.append(2, '\0');
    return *this;
  }
};

// window 1 "Hi" with one pair, holding button 7 "OK" named "GO", then Return -> event 7.
std::string SmallDescription() {
  Bytes b;
  // Window: kind, number, flags, width 100, height 50, textFlag 0 and one pair; the button has
  // height -1, textFlag 1 and no pairs.
  b.Int(1).Int(1).Int(0x00C00000).Int(100).Int(50).Int(0).Int(1);
  b.Str(u"").Str(u"Hi").Str(u"").Str(u"").Str(u"MARGIN").Str(u"5");
  b.Int(3).Int(7).Int(1).Int(40).Int(-1).Int(1).Int(0);
  // This -1 closes the button's children and the next closes the window's; the shortcut entry has
  // leading field 2 and maps key 13 to event 7, ended by -1.
  b.Str(u"GO").Str(u"OK").Str(u"").Str(u"").Int(-1);
  b.Int(-1);
  b.Int(2).Int(13).Int(7).Int(-1);
  return b.data;
}

TEST(DescriptionReader, ReadsEveryFieldOfAHandAssembledDescription) {
  Description d;
  std::string error;
  ASSERT_TRUE(ReadDescription(SmallDescription(), &d, &error)) << error;
  EXPECT_EQ(d.root.kind, 1);
  EXPECT_EQ(d.root.flags, 0x00C00000);
  EXPECT_EQ(d.root.width, 100);
  EXPECT_EQ(d.root.text, "Hi");
  ASSERT_EQ(d.root.pairs.size(), 1u);
  EXPECT_EQ(d.root.pairs[0], std::make_pair(std::string("MARGIN"), std::string("5")));
  ASSERT_EQ(d.root.children.size(), 1u);
  const Element& button = d.root.children[0];
  EXPECT_EQ(button.kind, 3);
  EXPECT_EQ(button.number, 7);
  EXPECT_EQ(button.height, -1);
  EXPECT_EQ(button.textFlag, 1);
  EXPECT_EQ(button.name, "GO");
  EXPECT_EQ(button.text, "OK");
  EXPECT_EQ(d.shortcuts, (std::vector<Shortcut>{{13, 7}}));
}

TEST(DescriptionWriter, WritesTheHandAssembledBytesBackByteForByte) {
  Description d;
  std::string error;
  ASSERT_TRUE(ReadDescription(SmallDescription(), &d, &error)) << error;
  EXPECT_EQ(WriteDescription(d), SmallDescription());
}

TEST(DescriptionWriter, RoundTripKeepsTreesEntriesAndTextsBeyondAscii) {
  Description d;
  d.root = Element::Of(ElementKind::Window, -1, "Größe € 😀")
               .Add(Element::Of(ElementKind::ColumnList, 3, "Name")
                        .Add(Element::Of(ElementKind::Column, -1, "A").MinSize(200, 0))
                        .Add(Element::Of(ElementKind::Item, -1, "x").Flags(2)))
               .Add(Element::Of(ElementKind::VerticalBox).Named("BOX").Key("Spacing", "0"));
  d.shortcuts = {{13, 10}, {27, 11}};
  std::string bytes = WriteDescription(d);
  Description back;
  std::string error;
  ASSERT_TRUE(ReadDescription(bytes, &back, &error)) << error;
  EXPECT_EQ(back.root.text, "Größe € 😀");
  EXPECT_EQ(back.root.children[0].children[0].width, 200);
  EXPECT_EQ(back.root.children[1].name, "BOX");
  EXPECT_EQ(back.shortcuts, d.shortcuts);
  EXPECT_EQ(WriteDescription(back), bytes);
}

TEST(DescriptionReader, SkipsTheReservedStrings) {
  Bytes b;
  b.Int(1).Int(1).Int(0).Int(0).Int(0).Int(0).Int(0);
  // Only the first two strings reach name and text; the two -1 close the root's children and an
  // empty shortcut list.
  b.Str(u"N").Str(u"T").Str(u"reserved one").Str(u"reserved two").Int(-1).Int(-1);
  Description d;
  std::string error;
  ASSERT_TRUE(ReadDescription(b.data, &d, &error)) << error;
  EXPECT_EQ(d.root.name, "N");
  EXPECT_EQ(d.root.text, "T");
  EXPECT_TRUE(d.root.children.empty());
}

TEST(DescriptionReader, EveryTruncationIsAnErrorNamingTheOffset) {
  std::string full = SmallDescription();
  // Every shorter prefix, the empty one included, must fail with an offset in the error.
  for (size_t n = 0; n < full.size(); ++n) {
    Description d;
    std::string error;
    EXPECT_FALSE(ReadDescription(full.substr(0, n), &d, &error)) << "prefix " << n;
    EXPECT_NE(error.find("at byte"), std::string::npos) << error;
  }
}

TEST(DescriptionReader, RejectsNegativePairCountsBadShortcutsAndDeepNesting) {
  Description d;
  std::string error;
  Bytes negative;
  negative.Int(1).Int(1).Int(0).Int(0).Int(0).Int(0).Int(-2);
  EXPECT_FALSE(ReadDescription(negative.data, &d, &error));
  EXPECT_NE(error.find("pair count"), std::string::npos) << error;

  std::string badShortcut = SmallDescription();
  // The last four integers take 16 bytes, so this turns the shortcut entry's leading 2 into 5.
  badShortcut.replace(badShortcut.size() - 16, 4, std::string("\x05\0\0\0", 4));
  EXPECT_FALSE(ReadDescription(badShortcut, &d, &error));
  EXPECT_NE(error.find("shortcut"), std::string::npos) << error;

  Bytes deep;
  // No element closes its children with -1, so each nests in the one before: kMaxDescriptionDepth
  // + 2 in all.
  for (int i = 0; i <= kMaxDescriptionDepth + 1; ++i) {
    deep.Int(32).Int(-1).Int(0).Int(0).Int(0).Int(0).Int(0).Str(u"").Str(u"").Str(u"").Str(u"");
  }
  EXPECT_FALSE(ReadDescription(deep.data, &d, &error));
  EXPECT_NE(error.find("nested too deeply"), std::string::npos) << error;
}

}  // namespace
}  // namespace vorantis
