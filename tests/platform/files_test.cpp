/*
 * Tests the file helpers on a TempDir: ReadOnlyFile opens only regular files and reads at any
 * offset, ReadToEnd reads a whole file or pipe but no directory, and the process's directories
 * come back ending in a slash.
 */
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "support/temp_dir.h"

namespace vorantis {

using vorantis::test_support::TempDir;

TEST(ReadOnlyFileTest, ReadsARegularFileFromAnyOffsetAndOpensAgainAfterClose) {
  TempDir dir;
  // The content holds a NUL byte, so the string is built with an explicit length of 5.
  std::string path = dir.Write("a.txt", std::string("ab\0cd", 5));
  ReadOnlyFile file;
  ASSERT_TRUE(file.Open(path));
  ASSERT_EQ(file.Size(), 5u);
  char bytes[5];
  ASSERT_EQ(file.ReadSomeAt(bytes, 5, 0), 5);
  EXPECT_EQ(std::string(bytes, 5), std::string("ab\0cd", 5));
  // A read near the end is short: from offset 3 only 2 of the 5 bytes remain, and at offset 5
  // none.
  ASSERT_EQ(file.ReadSomeAt(bytes, 5, 3), 2);
  EXPECT_EQ(std::string(bytes, 2), "cd");
  EXPECT_EQ(file.ReadSomeAt(bytes, 1, 5), 0) << "at the end";
  // The identity taken before Close must match the one after reopening the same path.
  const FileIdentity identity = file.Identity();
  file.Close();
  EXPECT_FALSE(file.IsOpen());
  ASSERT_TRUE(file.Open(path));
  EXPECT_EQ(file.Identity(), identity);
}

TEST(ReadOnlyFileTest, RefusesWhatIsNotARegularFile) {
  TempDir dir;
  std::string fifo = dir.Path() + "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {std::string(""), dir.Path() + "missing", dir.Path(), fifo}) {
    ReadOnlyFile file;
    EXPECT_FALSE(file.Open(path)) << path;
  }
}

// A list of files may come through a pipe (`find ... | vorantis /FILES /dev/stdin`).
TEST(ReadToEndTest, ReadsFilesAndPipesButNoDirectory) {
  TempDir dir;
  std::string text = "old";
  // The earlier "old" is replaced, not appended to.
  ASSERT_TRUE(ReadToEnd(dir.Write("list.txt", "a.kl\n"), &text));
  EXPECT_EQ(text, "a.kl\n");
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_EQ(write(ends[1], "b.kl\nc.kl\n", 10), 10);
  // Closing the write end first lets ReadToEnd see the end of the pipe instead of waiting.
  close(ends[1]);
  ASSERT_TRUE(ReadToEnd("/dev/fd/" + std::to_string(ends[0]), &text));
  EXPECT_EQ(text, "b.kl\nc.kl\n");
  close(ends[0]);
  EXPECT_FALSE(ReadToEnd(dir.Path(), &text));
  EXPECT_FALSE(ReadToEnd(dir.Path() + "missing", &text));
  EXPECT_FALSE(ReadToEnd("", &text));
}

TEST(DirectoriesOfTheProcessTest, EndWithASlash) {
  EXPECT_TRUE(CurrentDirectory().ends_with('/'));
  TempDir dir;
  std::string saved = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
  // TMPDIR is set without its trailing slash, and TemporaryDirectory adds it back; a missing
  // directory falls back to /tmp/.
  setenv("TMPDIR", dir.Path().substr(0, dir.Path().size() - 1).c_str(), 1);
  EXPECT_EQ(TemporaryDirectory(), dir.Path());
  setenv("TMPDIR", (dir.Path() + "missing").c_str(), 1);
  EXPECT_EQ(TemporaryDirectory(), "/tmp/");
  if (saved.empty())
    unsetenv("TMPDIR");
  else
    setenv("TMPDIR", saved.c_str(), 1);
}

}  // namespace vorantis
