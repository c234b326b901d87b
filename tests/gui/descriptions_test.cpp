/*
 * Checks the three window descriptions as data alone, with no toolkit. Each description must come
 * back unchanged after being written to its binary form and read again. Each tree must carry the
 * expected gadget numbers in depth-first order, along with its keyboard shortcuts. The start
 * window's labels must keep their trailing blanks.
 */
#include <gtest/gtest.h>

#include "description_reader.h"
#include "description_writer.h"
#include "window_descriptions.h"

namespace vorantis {
namespace {

const Description* AllThree[] = {&StartWindowDescription(), &ScanningWindowDescription(),
                                 &ProgressWindowDescription()};

TEST(WindowDescriptions, SurviveTheBinaryFormByteForByte) {
  for (const Description* d : AllThree) {
    // The bytes of a second write after reading are compared, not the trees, so any field the
    // reader loses or the writer orders differently shows up as a difference.
    std::string bytes = WriteDescription(*d);
    Description back;
    std::string error;
    ASSERT_TRUE(ReadDescription(bytes, &back, &error)) << error;
    EXPECT_EQ(WriteDescription(back), bytes) << d->root.text;
  }
}

// Every gadget number of a tree, in order.
void Numbers(const Element& e, std::vector<int>* out) {
  // An element numbered -1 adds nothing, but its children are still walked.
  if (e.number != -1) out->push_back(e.number);
  for (const Element& child : e.children) Numbers(child, out);
}

TEST(WindowDescriptions, CarryTheGadgetNumbersTheWindowsAddress) {
  struct Row {
    const Description* description;
    std::vector<int> numbers;
    std::vector<Shortcut> shortcuts;
  } rows[] = {
      {&StartWindowDescription(), {1, 1, 4, 2, 5, 3, 6, 8, 7, 9, 10, 11}, {{13, 10}}},
      {&ScanningWindowDescription(), {12, 13}, {{13, 13}, {27, 13}}},
      {&ProgressWindowDescription(), {2, 22, 21, 14, 15, 17, 16, 18, 19, 20}, {{13, 20}, {27, 20}}},
  };
  for (const Row& row : rows) {
    std::vector<int> numbers;
    Numbers(row.description->root, &numbers);
    EXPECT_EQ(numbers, row.numbers) << row.description->root.text;
    EXPECT_EQ(row.description->shortcuts, row.shortcuts) << row.description->root.text;
  }
}

TEST(WindowDescriptions, LabelsKeepTheirTrailingBlanks) {
  const Element& grid = StartWindowDescription().root.children[0].children[0];
  EXPECT_EQ(grid.children[0].text, "Compiler Executable:");
  EXPECT_EQ(grid.children[3].text, "Sources Directory: ");
  EXPECT_EQ(grid.children[6].text, "Sources Pattern: ");
}

}  // namespace
}  // namespace vorantis
