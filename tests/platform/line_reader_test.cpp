#include "platform/line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/pipe.h"

namespace vorantis {
namespace {

// Lines of many lengths, short and far longer than one read, sent in pieces of every size:
// each comes out whole, without its CR, however the pieces cut it.
TEST(LineReader, GivesEveryLineWholeHoweverTheReadsCutIt) {
  std::vector<std::string> lines;
  std::string stream;
  for (int i = 0; i < 150; ++i) {
    lines.push_back(std::string(static_cast<std::size_t>((i * 7919) % 3000), 'a' + i % 26));
    stream += lines.back() + (i % 3 == 0 ? "\r\n" : "\n");
  }
  lines.push_back(std::string(100000, 'z'));  // an unfinished last line, longer than any read
  stream += lines.back();
  for (std::size_t piece : {7u, 777u, 70000u}) {
    AnonymousPipe pipe;
    std::string error;
    ASSERT_TRUE(pipe.Create(&error)) << error;
    std::thread writer([&] {
      for (std::size_t at = 0; at < stream.size(); at += piece)
        WriteAll(pipe.WriteEnd(), stream.data() + at, std::min(piece, stream.size() - at));
      pipe.CloseWriteEnd();
    });
    LineReader reader(pipe.ReadEnd());
    std::vector<std::string> read;
    while (auto line = reader.ReadLine()) read.push_back(*line);
    writer.join();
    EXPECT_EQ(read, lines) << "pieces of " << piece;
    EXPECT_TRUE(reader.Ended());
  }
}

TEST(LineReader, ATimeOutGivesNothingAndLosesNothing) {
  AnonymousPipe pipe;
  std::string error;
  ASSERT_TRUE(pipe.Create(&error)) << error;
  LineReader reader(pipe.ReadEnd());
  ASSERT_TRUE(WriteAll(pipe.WriteEnd(), "half", 4));
  EXPECT_EQ(reader.ReadLine(std::chrono::milliseconds(5)), std::nullopt);
  EXPECT_FALSE(reader.Ended());
  ASSERT_TRUE(WriteAll(pipe.WriteEnd(), " and half\nrest", 14));
  EXPECT_EQ(reader.ReadLine(std::chrono::milliseconds(5)), "half and half");
  reader.Abandon();  // what has arrived still comes out
  EXPECT_EQ(reader.ReadLine(), "rest");
  EXPECT_EQ(reader.ReadLine(), std::nullopt);
}

}  // namespace
}  // namespace vorantis
