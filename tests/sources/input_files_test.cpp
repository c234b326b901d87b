#include "sources/input_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "sources/list_file.h"
#include "support/temp_dir.h"

namespace vorantis {

using vorantis::test_support::TempDir;

namespace {

class InputFilesTest : public testing::Test {
 protected:
  void SetUp() override {
    settings.BaseDirectory = dir.Path();
    dir.Write("tests/b.kl", "");
    dir.Write("tests/a.kl", "");
    dir.Write("tests/notes.txt", "");
    dir.Write("tests/sub/c.kl", "");
    dir.MakeDirectory("tests/dir.kl");
  }

  std::vector<std::string> Added() const {
    std::vector<std::string> relative;
    for (const std::string& path : settings.InputFiles) {
      relative.push_back(path.starts_with(dir.Path()) ? path.substr(dir.Path().size()) : path);
    }
    return relative;
  }

  TempDir dir;
  RunSettings settings;
};

TEST_F(InputFilesTest, PatternAddsMatchingFilesOfOneDirectoryInNameOrder) {
  AddInputEntry(settings, "tests/*.kl");
  EXPECT_EQ(Added(), (std::vector<std::string>{"tests/a.kl", "tests/b.kl"}))
      << "no subdirectory is searched and a directory matching the pattern is not added";
}

TEST_F(InputFilesTest, PatternsThatFindNothingAddNothing) {
  AddInputEntry(settings, "test*/a.kl");  // a wildcard only in the directory part
  AddInputEntry(settings, "missing/*.kl");
  AddInputEntry(settings, "tests/*.none");
  EXPECT_TRUE(settings.InputFiles.empty());
}

// More parent steps than directories leave no directory: the root must not be listed instead.
TEST_F(InputFilesTest, PatternAboveTheRootAddsNothing) {
  std::string up;
  for (char c : dir.Path())
    if (c == '/') up += "../";
  AddInputEntry(settings, up + "*");
  AddInputEntry(settings, up + "../*");
  EXPECT_EQ(Added(), std::vector<std::string>{});
}

TEST_F(InputFilesTest, PlainEntriesAreResolvedAndKeptEvenTwiceOrMissing) {
  AddInputEntry(settings, "tests/./a.kl");
  AddInputEntry(settings, "tests/a.kl");
  AddInputEntry(settings, "missing.kl");
  AddInputEntry(settings, "/elsewhere/x.kl");
  EXPECT_EQ(Added(), (std::vector<std::string>{"tests/a.kl", "tests/a.kl", "missing.kl",
                                               "/elsewhere/x.kl"}));
}

TEST_F(InputFilesTest, AbsolutePatternAndPatternWithoutDirectory) {
  AddInputEntry(settings, dir.Path() + "tests/?.kl");
  settings.BaseDirectory = dir.Path() + "tests/sub/";
  AddInputEntry(settings, "*");
  EXPECT_EQ(Added(), (std::vector<std::string>{"tests/a.kl", "tests/b.kl", "tests/sub/c.kl"}));
}

TEST_F(InputFilesTest, RecursiveScanIsDepthFirstWithFilesBeforeSubdirectories) {
  std::vector<std::string> shown;
  auto record = [&](const std::string& d) {
    shown.push_back(d.substr(dir.Path().size()));
    return false;
  };
  EXPECT_FALSE(ScanDirectory(settings, dir.Path() + "tests/", "*.kl", true, record));
  EXPECT_EQ(Added(), (std::vector<std::string>{"tests/a.kl", "tests/b.kl", "tests/sub/c.kl"}));
  EXPECT_EQ(shown, (std::vector<std::string>{"tests/", "tests/dir.kl/", "tests/sub/"}));
}

TEST_F(InputFilesTest, FlatScanDoesNotEnterSubdirectories) {
  EXPECT_FALSE(ScanDirectory(settings, dir.Path() + "tests/", "*", false,
                             [](const std::string&) { return false; }));
  EXPECT_EQ(Added(), (std::vector<std::string>{"tests/a.kl", "tests/b.kl", "tests/notes.txt"}));
}

TEST_F(InputFilesTest, AbortInASubdirectoryKeepsTheFilesFoundBefore) {
  auto abortInSub = [](const std::string& d) { return d.ends_with("sub/"); };
  EXPECT_TRUE(ScanDirectory(settings, dir.Path() + "tests/", "*.kl", true, abortInSub));
  EXPECT_EQ(Added(), (std::vector<std::string>{"tests/a.kl", "tests/b.kl"}));
}

TEST_F(InputFilesTest, LinkBackToAnOuterDirectoryIsNotFollowed) {
  std::filesystem::create_directory_symlink(dir.Path() + "tests", dir.Path() + "tests/sub/loop");
  int directories = 0;
  ScanDirectory(settings, dir.Path() + "tests/", "*.kl", true, [&](const std::string&) {
    ++directories;
    return false;
  });
  EXPECT_EQ(directories, 3);
  EXPECT_EQ(settings.InputFiles.size(), 3u);
}

TEST(ListFileTest, KeepsEntriesAndSkipsBlankAndCommentLines) {
  TempDir dir;
  std::string path = dir.Write("list.txt",
                               "\xEF\xBB\xBF"
                               "first.kl\r\n"
                               "  ;comment.kl\n"
                               "\n"
                               "  x.kl   \r"
                               "\t;tab.kl\r\n"
                               "\r\n"
                               "tests/*.kl");
  std::vector<std::string> entries;
  ASSERT_TRUE(ReadListFile(path, &entries));
  EXPECT_EQ(entries, (std::vector<std::string>{"first.kl", "x.kl", "\t;tab.kl", "tests/*.kl"}));
}

TEST(ListFileTest, EmptyFileHasNoEntriesAndAMissingOneFails) {
  TempDir dir;
  std::vector<std::string> entries;
  EXPECT_TRUE(ReadListFile(dir.Write("empty.txt", ""), &entries));
  EXPECT_TRUE(entries.empty());
  EXPECT_FALSE(ReadListFile(dir.Path() + "missing.txt", &entries));
  EXPECT_FALSE(ReadListFile(dir.Path(), &entries)) << "a directory is not a list file";
}

}  // namespace

}  // namespace vorantis
