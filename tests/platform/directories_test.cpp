/*
 * Tests the directory helpers on a TempDir: ListDirectory filters entries by a wildcard pattern
 * and returns them sorted, emptying its output on failure, and IdentifyDirectory gives one
 * identity for a directory reached directly or through a symlink.
 */
#include "platform/directories.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace vorantis {

using vorantis::test_support::TempDir;

// Directories get a trailing slash so that one comparison checks both name and kind.
static std::vector<std::string> Names(const std::vector<DirectoryEntry>& entries) {
  std::vector<std::string> names;
  for (const DirectoryEntry& e : entries) names.push_back(e.Name + (e.IsDirectory ? "/" : ""));
  return names;
}

TEST(ListDirectoryTest, ListsMatchingEntriesSortedByName) {
  TempDir dir;
  dir.Write("b.kl", "");
  dir.Write("a.kl", "");
  dir.Write("c.txt", "");
  dir.MakeDirectory("d.kl");
  std::vector<DirectoryEntry> entries;
  ASSERT_TRUE(ListDirectory(dir.Path(), "*.kl", &entries));
  // The directory d.kl matches *.kl too; b.kl was written before a.kl, yet the list comes sorted.
  EXPECT_EQ(Names(entries), (std::vector<std::string>{"a.kl", "b.kl", "d.kl/"}));
  ASSERT_TRUE(ListDirectory(dir.Path(), "*", &entries));
  EXPECT_EQ(entries.size(), 4u) << "no . or .. entries";
}

TEST(ListDirectoryTest, FailsOnAMissingDirectory) {
  TempDir dir;
  // The stale entry shows the output is emptied on failure rather than left as it was.
  std::vector<DirectoryEntry> entries{{"stale", false}};
  EXPECT_FALSE(ListDirectory(dir.Path() + "missing/", "*", &entries));
  EXPECT_TRUE(entries.empty());
}

TEST(IdentifyDirectoryTest, SeesTheSameDirectoryThroughALink) {
  TempDir dir;
  std::string real = dir.MakeDirectory("real");
  std::filesystem::create_directory_symlink(real, dir.Path() + "link");
  FileIdentity a, b, other;
  ASSERT_TRUE(IdentifyDirectory(real, &a));
  ASSERT_TRUE(IdentifyDirectory(dir.Path() + "link/", &b));
  ASSERT_TRUE(IdentifyDirectory(dir.Path(), &other));
  EXPECT_EQ(a, b);
  EXPECT_FALSE(a == other);
  EXPECT_FALSE(IdentifyDirectory(dir.Write("f", ""), &other)) << "a file is not a directory";
}

}  // namespace vorantis
