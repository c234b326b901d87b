/*
 * Tests AnonymousPipe and the helpers used on its descriptors: both ends close-on-exec, a read
 * bounded by a time slice, end of file once the write end closes, and a failing write once no read
 * end is left.
 */
#include "platform/pipe.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace vorantis {
namespace {

TEST(AnonymousPipe, BothEndsAreCloseOnExec) {
  AnonymousPipe pipe;
  std::string error;
  ASSERT_TRUE(pipe.Create(&error)) << error;
  EXPECT_TRUE(::fcntl(pipe.ReadEnd(), F_GETFD) & FD_CLOEXEC);
  EXPECT_TRUE(::fcntl(pipe.WriteEnd(), F_GETFD) & FD_CLOEXEC);
}

TEST(AnonymousPipe, ABoundedReadTimesOutThenReadsThenSeesTheEnd) {
  AnonymousPipe pipe;
  std::string error;
  ASSERT_TRUE(pipe.Create(&error)) << error;
  char buffer[16];
  auto slice = std::chrono::milliseconds(5);
  // Nothing has been written yet, so the 5 ms slice runs out.
  EXPECT_EQ(ReadAvailable(pipe.ReadEnd(), buffer, sizeof buffer, slice).kind,
            ReadResult::Kind::TimedOut);
  ASSERT_TRUE(WriteAll(pipe.WriteEnd(), "abc", 3));
  ReadResult result = ReadAvailable(pipe.ReadEnd(), buffer, sizeof buffer, slice);
  EXPECT_EQ(result.kind, ReadResult::Kind::Data);
  EXPECT_EQ(std::string(buffer, result.count), "abc");
  pipe.CloseWriteEnd();
  EXPECT_EQ(ReadAvailable(pipe.ReadEnd(), buffer, sizeof buffer, kWaitForever).kind,
            ReadResult::Kind::EndOfFile);
}

TEST(AnonymousPipe, WritingWithoutAReaderFailsWithoutASignal) {
  AnonymousPipe pipe;
  std::string error;
  ASSERT_TRUE(pipe.Create(&error)) << error;
  // The duplicated write end outlives pipe.Close(), so the write meets a pipe with no reader.
  FileDescriptor writer(::dup(pipe.WriteEnd()));
  pipe.Close();  // the only read end goes
  EXPECT_FALSE(WriteAll(writer.Get(), "x", 1));
}

}  // namespace
}  // namespace vorantis
