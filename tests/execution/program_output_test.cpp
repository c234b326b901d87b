#include "execution/program_output.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/descriptor.h"

namespace vorantis {
namespace {

std::string Lines(int first, int last) {
  std::string text;
  for (int n = first; n <= last; ++n) text += std::to_string(n) + "\n";
  return text;
}

const std::string kKept = " lines, 64 KB at most, are kept]";

TEST(OutputTail, KeepsTheLastLinesWithinTheBoundAndSaysWhatWasCut) {
  std::string euros = "x";
  for (int i = 0; i < 30000; ++i) euros += "\xE2\x82\xAC";
  struct Case {
    std::string name;
    std::string written;
    std::string kept;
    std::string note;
  } cases[] = {
      {"little", "a\nb", "a\nb", ""},
      {"a hundred lines", Lines(1, 100), Lines(1, 100), ""},
      {"more lines", Lines(1, 250), Lines(151, 250),
       "[150 earlier lines (492 bytes) cut; the last 100" + kKept},
      {"one more without its end", Lines(1, 100) + "101", Lines(2, 100) + "101",
       "[1 earlier line (2 bytes) cut; the last 100" + kKept},
      {"one long line", std::string(70000, 'x'), std::string(65536, 'x'),
       "[1 earlier line (4464 bytes) cut; the last 100" + kKept},
      // The cut falls inside a character: the kept part starts at the next one.
      {"characters", euros, euros.substr(24466),
       "[1 earlier line (24466 bytes) cut; the last 100" + kKept},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OutputTail atOnce;
    atOnce.Add(c.written);
    EXPECT_EQ(atOnce.Kept(), c.kept);
    EXPECT_EQ(atOnce.Note(), c.note);
    // However the output comes in pieces, the same is kept and said.
    OutputTail byPieces;
    for (std::size_t at = 0; at < c.written.size(); at += 7)
      byPieces.Add(std::string_view(c.written).substr(at, 7));
    EXPECT_EQ(byPieces.Kept(), c.kept);
    EXPECT_EQ(byPieces.Note(), c.note);
  }
  EXPECT_TRUE(OutputTail().Empty());
}

// The output of a program, written into a real pipe as the program writes it.
class OutputPipe {
 public:
  OutputPipe() { CreatePipe(&read_, &write_, &error_); }
  void Write(std::string_view text) { WriteAll(write_.Get(), text.data(), text.size()); }
  int ReadEnd() const { return read_.Get(); }
  void Close() { write_.Close(); }

 private:
  FileDescriptor read_, write_;
  std::string error_;
};

// Output with a mark between each two pieces. (Appended: GCC 12 warns falsely of an overlapping
// copy in `"text" + std::string(...)`.)
std::string Marked(std::initializer_list<std::string_view> pieces) {
  std::string text;
  for (std::string_view piece : pieces) {
    if (!text.empty()) text += kMessageMark;
    text += piece;
  }
  return text;
}

// The reading stops at each mark until the message it stands before has been handled, so that
// what came after it is never taken for what came before, however much of it is there already.
TEST(ProgramOutputReader, StopsAtEachMarkUntilItIsPassed) {
  OutputPipe pipe;
  ProgramOutputReader reader(pipe.ReadEnd());
  pipe.Write(Marked({"before the first", "between", "after the last"}));
  OutputTail first, second, third;
  reader.Read(first);
  EXPECT_EQ(first.Kept(), "before the first");
  EXPECT_EQ(reader.WaitDescriptor(), -1);
  reader.Read(first);  // nothing more while the mark stands
  EXPECT_EQ(first.Kept(), "before the first");
  reader.PassMark(second);
  EXPECT_EQ(second.Kept(), "between");
  reader.PassMark(third);
  EXPECT_EQ(third.Kept(), "after the last");
  EXPECT_EQ(reader.WaitDescriptor(), pipe.ReadEnd());
  reader.PassMark(third);  // no mark reached: nothing happens
  EXPECT_EQ(third.Kept(), "after the last");
}

TEST(ProgramOutputReader, FindsAMarkThatCameInTwoPieces) {
  OutputPipe pipe;
  ProgramOutputReader reader(pipe.ReadEnd());
  const std::string mark(kMessageMark);
  pipe.Write(std::string("text").append(mark, 0, 5));
  OutputTail before, after;
  reader.Read(before);
  EXPECT_EQ(before.Kept(), "text");
  EXPECT_NE(reader.WaitDescriptor(), -1);
  pipe.Write(mark.substr(5).append("more"));
  reader.Read(before);
  EXPECT_EQ(before.Kept(), "text");
  reader.PassMark(after);
  EXPECT_EQ(after.Kept(), "more");
}

// At the end, marks mean nothing any more; what only looked like the start of one is output.
TEST(ProgramOutputReader, TakesAllThatIsLeftAtTheEnd) {
  OutputPipe pipe;
  ProgramOutputReader reader(pipe.ReadEnd());
  pipe.Write(Marked({"a", "b", "c\x1B_V"}));
  OutputTail first, rest;
  reader.Read(first);
  reader.ReadRest(rest);
  EXPECT_EQ(first.Kept(), "a");
  EXPECT_EQ(rest.Kept(), "bc\x1B_V");
  pipe.Close();
  reader.Read(rest);
  EXPECT_EQ(reader.WaitDescriptor(), -1) << "the pipe has ended";
}

// A program whose output carries no marks (not built with the framework) is read as it comes.
TEST(ProgramOutputReader, ReadsOutputWithoutMarksAsItComes) {
  OutputPipe pipe;
  ProgramOutputReader reader(pipe.ReadEnd());
  OutputTail tail;
  pipe.Write("one\n");
  reader.Read(tail);
  pipe.Write("two\n");
  reader.Read(tail);
  EXPECT_EQ(tail.Kept(), "one\ntwo\n");
}

}  // namespace
}  // namespace vorantis
