#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "support/temp_dir.h"

using vorantis::testing::TempDir;

TEST(ReadOnlyFileTest, ReadsARegularFileWhole) {
  TempDir dir;
  std::string path = dir.Write("a.txt", std::string("ab\0cd", 5));
  ReadOnlyFile file;
  ASSERT_TRUE(file.Open(path));
  ASSERT_EQ(file.Size(), 5u);
  char bytes[5];
  ASSERT_TRUE(file.Read(bytes, 5));
  EXPECT_EQ(std::string(bytes, 5), std::string("ab\0cd", 5));
  EXPECT_FALSE(file.Read(bytes, 1)) << "reading past the end must fail";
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

TEST(DirectoriesOfTheProcessTest, EndWithASlash) {
  EXPECT_TRUE(CurrentDirectory().ends_with('/'));
  TempDir dir;
  std::string saved = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
  setenv("TMPDIR", dir.Path().substr(0, dir.Path().size() - 1).c_str(), 1);
  EXPECT_EQ(TemporaryDirectory(), dir.Path());
  setenv("TMPDIR", (dir.Path() + "missing").c_str(), 1);
  EXPECT_EQ(TemporaryDirectory(), "/tmp/");
  if (saved.empty())
    unsetenv("TMPDIR");
  else
    setenv("TMPDIR", saved.c_str(), 1);
}
