/*
 * Tests how pipe message texts are split and read. The text is cut at the first colon into an
 * upper-cased command and a payload, the FILE, LINE, NAME and MESSAGE words set fields that stay
 * until overwritten, and test names and counts are read from the payload.
 */
#include "execution/pipe_messages.h"

#include <gtest/gtest.h>

namespace vorantis {
namespace {

TEST(PipeMessages, SplitsAtTheFirstColonAndUpperCasesTheWord) {
  struct Case {
    std::string text, command, payload;
  } cases[] = {
      {"END", "END", ""},
      {"testok", "TESTOK", ""},
      {"Test:Alpha", "TEST", "Alpha"},
      {"FILE:C:\\src\\a.kl", "FILE", "C:\\src\\a.kl"},
      {"ASSERTFAIL:", "ASSERTFAIL", ""},
      {"", "", ""},
      {"größe:x", "GRößE", "x"},  // only ASCII letters change case
  };
  for (const Case& c : cases) {
    PipeMessage message = SplitPipeMessage(c.text);
    EXPECT_EQ(message.command, c.command) << c.text;
    EXPECT_EQ(message.payload, c.payload) << c.text;
  }
}

TEST(PipeMessages, FieldsKeepTheirWholePayloadAndPersist) {
  MessageFields fields;
  for (const char* text : {"FILE:C:/src/a.kl", "line:17", "NAME:Check:Inner", "MESSAGE:"})
    EXPECT_TRUE(UpdateMessageFields(SplitPipeMessage(text), fields)) << text;
  // ASSERTFAIL is not a field word, so false comes back and the fields stay as they were.
  EXPECT_FALSE(UpdateMessageFields(SplitPipeMessage("ASSERTFAIL:x = 1"), fields));
  EXPECT_EQ(fields.File, "C:/src/a.kl");
  EXPECT_EQ(fields.Line, "17");
  EXPECT_EQ(fields.Name, "Check:Inner");
  // An empty MESSAGE payload is stored as "no message.".
  EXPECT_EQ(fields.Message, "no message.");
  EXPECT_TRUE(UpdateMessageFields(SplitPipeMessage("MESSAGE:a: b"), fields));
  EXPECT_EQ(fields.Message, "a: b");
  EXPECT_EQ(fields.File, "C:/src/a.kl");  // untouched by the later message
}

TEST(PipeMessages, TestNamesStopAtAFurtherColonAndCountsReadLeadingDigits) {
  EXPECT_EQ(TestNameOf(SplitPipeMessage("TEST:Alpha")), "Alpha");
  EXPECT_EQ(TestNameOf(SplitPipeMessage("TEST:Alpha:extra")), "Alpha");
  struct Case {
    std::string text;
    int count;
  } cases[] = {{"TESTCOUNT:12", 12},
               {"TESTCOUNT:3x", 3},
               {"TESTCOUNT:x3", 0},
               {"TESTCOUNT:", 0},
               {"TESTCOUNT:99999999999", 0}};
  for (const Case& c : cases) EXPECT_EQ(TestCountOf(SplitPipeMessage(c.text)), c.count) << c.text;
}

}  // namespace
}  // namespace vorantis
