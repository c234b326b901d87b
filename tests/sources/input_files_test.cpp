/*
 * Tests AddInputEntry, which turns one entry relative to settings.BaseDirectory into files
 * appended to settings.InputFiles and returns how many it added. Plain paths are kept as given,
 * even when missing or repeated. Patterns match within one directory in name order. "**" stands
 * for any number of directories, and a directory stands for its sources at any depth, files first.
 * Entries also record the directories searched in settings.InputDirectories. ScanDirectory walks a
 * directory with a callback that sees each directory entered and can stop the walk, and
 * ReadListFile reads entries from a text file.
 */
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
  // b.kl is written before a.kl so that name order shows; notes.txt does not match "*.kl", and
  // dir.kl is a directory named like a source.
  void SetUp() override {
    settings.BaseDirectory = dir.Path();
    dir.Write("tests/b.kl", "");
    dir.Write("tests/a.kl", "");
    dir.Write("tests/notes.txt", "");
    dir.Write("tests/sub/c.kl", "");
    dir.MakeDirectory("tests/dir.kl");
  }

  // Strips the temporary directory from each path for readable expectations; paths outside it stay
  // whole.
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
  // Only the last component is matched, so "test*" is taken literally and finds nothing.
  EXPECT_EQ(AddInputEntry(settings, "test*/a.kl"), 0u);  // a wildcard only in the directory part
  EXPECT_EQ(AddInputEntry(settings, "missing/*.kl"), 0u);
  EXPECT_EQ(AddInputEntry(settings, "tests/*.none"), 0u);
  EXPECT_TRUE(settings.InputFiles.empty());
}

// More parent steps than directories leave no directory: the root must not be listed instead.
TEST_F(InputFilesTest, PatternAboveTheRootAddsNothing) {
  std::string up;
  for (char c : dir.Path())
    if (c == '/') up += "../";
  // Built as in the include tests: one step above the root, then two, and neither may list the
  // root.
  AddInputEntry(settings, up + "*");
  AddInputEntry(settings, up + "../*");
  EXPECT_EQ(Added(), std::vector<std::string>{});
}

TEST_F(InputFilesTest, PlainEntriesAreResolvedAndKeptEvenTwiceOrMissing) {
  // "./" is resolved away, and the same file may be added twice.
  AddInputEntry(settings, "tests/./a.kl");
  AddInputEntry(settings, "tests/a.kl");
  // A missing file is still added and counted.
  EXPECT_EQ(AddInputEntry(settings, "missing.kl"), 1u);
  AddInputEntry(settings, "/elsewhere/x.kl");
  EXPECT_EQ(Added(), (std::vector<std::string>{"tests/a.kl", "tests/a.kl", "missing.kl",
                                               "/elsewhere/x.kl"}));
}

TEST_F(InputFilesTest, AbsolutePatternAndPatternWithoutDirectory) {
  // An absolute pattern ignores the base; "?" matches the one letter of a.kl and b.kl.
  AddInputEntry(settings, dir.Path() + "tests/?.kl");
  settings.BaseDirectory = dir.Path() + "tests/sub/";
  // A pattern without a directory part lists the base directory itself.
  AddInputEntry(settings, "*");
  EXPECT_EQ(Added(), (std::vector<std::string>{"tests/a.kl", "tests/b.kl", "tests/sub/c.kl"}));
}

TEST_F(InputFilesTest, DirectoryStandsForItsSourcesAtAnyDepthFilesFirst) {
  dir.Write("tests/sub/deeper/e.kl", "");
  dir.Write("tests/sub/deeper/notes.txt", "");
  // a, b, sub/c and sub/deeper/e make 4; notes.txt files and the directory dir.kl are left out.
  EXPECT_EQ(AddInputEntry(settings, "tests"), 4u);
  // A trailing slash names the directory just the same.
  EXPECT_EQ(AddInputEntry(settings, "tests/sub/"), 2u);
  EXPECT_EQ(AddInputEntry(settings, "tests/dir.kl"), 0u) << "a directory without sources";
  EXPECT_EQ(Added(), (std::vector<std::string>{"tests/a.kl", "tests/b.kl", "tests/sub/c.kl",
                                               "tests/sub/deeper/e.kl", "tests/sub/c.kl",
                                               "tests/sub/deeper/e.kl"}));
}

TEST_F(InputFilesTest, TwoStarsStandForAnyNumberOfDirectories) {
  dir.Write("tests/x/x/y.kl", "");
  // Each entry is added from an empty list, and its return value must equal the number of paths
  // added.
  const struct {
    const char* entry;
    std::vector<std::string> added;
  } cases[] = {
      {"tests/**/*.kl", {"tests/a.kl", "tests/b.kl", "tests/sub/c.kl", "tests/x/x/y.kl"}},
      {"tests/**/**/*.kl", {"tests/a.kl", "tests/b.kl", "tests/sub/c.kl", "tests/x/x/y.kl"}},
      {"**/c.kl", {"tests/sub/c.kl"}},
      {"tests/**/sub/*.kl", {"tests/sub/c.kl"}},
      {"tests/**",
       {"tests/a.kl", "tests/b.kl", "tests/notes.txt", "tests/sub/c.kl", "tests/x/x/y.kl"}},
      // Two ways lead to x/x/y.kl; it is added once.
      {"tests/**/x/**/y.kl", {"tests/x/x/y.kl"}},
      // Other wildcards match within the last component only.
      {"test*/**/c.kl", {}},
      {"tests/**/*.none", {}},
  };
  for (const auto& c : cases) {
    settings.InputFiles.clear();
    EXPECT_EQ(AddInputEntry(settings, c.entry), c.added.size()) << c.entry;
    EXPECT_EQ(Added(), c.added) << c.entry;
  }
}

// Hidden directories (".git", ".venv") hold no tests of the user's own: a directory or "**"
// passes them by, unless the entry names them. The start window's scan is another matter.
TEST_F(InputFilesTest, HiddenDirectoriesAreTakenOnlyWhenNamed) {
  dir.Write("tests/.venv/lib/v.kl", "");
  dir.Write("tests/sub/.git/g.kl", "");
  const struct {
    const char* entry;
    std::vector<std::string> added;
  } cases[] = {
      {"tests", {"tests/a.kl", "tests/b.kl", "tests/sub/c.kl"}},
      {"tests/**/*.kl", {"tests/a.kl", "tests/b.kl", "tests/sub/c.kl"}},
      {"tests/.venv", {"tests/.venv/lib/v.kl"}},
      {"tests/.venv/**/*.kl", {"tests/.venv/lib/v.kl"}},
      {"tests/sub/.git/*.kl", {"tests/sub/.git/g.kl"}},
  };
  for (const auto& c : cases) {
    settings.InputFiles.clear();
    AddInputEntry(settings, c.entry);
    EXPECT_EQ(Added(), c.added) << c.entry;
  }
  settings.InputFiles.clear();
  // The walk called directly goes into hidden directories, visiting subdirectories in name order:
  // ".venv" before "sub", and ".git" inside sub.
  ScanDirectory(settings, dir.Path() + "tests/", "*.kl", true,
                [](const std::string&) { return false; });
  EXPECT_EQ(Added(), (std::vector<std::string>{"tests/a.kl", "tests/b.kl", "tests/.venv/lib/v.kl",
                                               "tests/sub/c.kl", "tests/sub/.git/g.kl"}));
}

// The directories searched are where a new input file would appear; those that do not exist
// are none.
TEST_F(InputFilesTest, TheDirectoriesSearchedAreKeptOnce) {
  dir.MakeDirectory("empty");
  // "tests" walks into dir.kl and sub, and later entries that search tests/ again add no second
  // copy; "missing" does not exist and is not listed.
  for (const char* entry : {"tests", "tests/*.kl", "empty/*.kl", "missing/*.kl", "tests/a.kl"})
    AddInputEntry(settings, entry);
  std::vector<std::string> searched;
  for (const std::string& d : settings.InputDirectories)
    searched.push_back(d.substr(dir.Path().size()));
  EXPECT_EQ(searched,
            (std::vector<std::string>{"tests/", "tests/dir.kl/", "tests/sub/", "empty/"}));
}

TEST_F(InputFilesTest, TwoStarsDoNotFollowALinkBackUp) {
  // sub/loop points back at tests, yet each entry adds the three files once.
  std::filesystem::create_directory_symlink(dir.Path() + "tests", dir.Path() + "tests/sub/loop");
  AddInputEntry(settings, "tests/**/*.kl");
  AddInputEntry(settings, "tests");
  EXPECT_EQ(Added(), (std::vector<std::string>{"tests/a.kl", "tests/b.kl", "tests/sub/c.kl",
                                               "tests/a.kl", "tests/b.kl", "tests/sub/c.kl"}));
}

TEST_F(InputFilesTest, RecursiveScanIsDepthFirstWithFilesBeforeSubdirectories) {
  std::vector<std::string> shown;
  // Records each directory entered; returning false lets the walk go on.
  auto record = [&](const std::string& d) {
    shown.push_back(d.substr(dir.Path().size()));
    return false;
  };
  // False means the walk ran to the end without being stopped.
  EXPECT_FALSE(ScanDirectory(settings, dir.Path() + "tests/", "*.kl", true, record));
  EXPECT_EQ(Added(), (std::vector<std::string>{"tests/a.kl", "tests/b.kl", "tests/sub/c.kl"}));
  EXPECT_EQ(shown, (std::vector<std::string>{"tests/", "tests/dir.kl/", "tests/sub/"}));
}

TEST_F(InputFilesTest, FlatScanDoesNotEnterSubdirectories) {
  // A flat walk with "*" takes every file of tests/, notes.txt too, but no directory and nothing
  // inside one.
  EXPECT_FALSE(ScanDirectory(settings, dir.Path() + "tests/", "*", false,
                             [](const std::string&) { return false; }));
  EXPECT_EQ(Added(), (std::vector<std::string>{"tests/a.kl", "tests/b.kl", "tests/notes.txt"}));
}

TEST_F(InputFilesTest, AbortInASubdirectoryKeepsTheFilesFoundBefore) {
  // Stopping at sub/ makes the walk return true; tests/a.kl and tests/b.kl, added before it, stay.
  auto abortInSub = [](const std::string& d) { return d.ends_with("sub/"); };
  EXPECT_TRUE(ScanDirectory(settings, dir.Path() + "tests/", "*.kl", true, abortInSub));
  EXPECT_EQ(Added(), (std::vector<std::string>{"tests/a.kl", "tests/b.kl"}));
}

TEST_F(InputFilesTest, LinkBackToAnOuterDirectoryIsNotFollowed) {
  std::filesystem::create_directory_symlink(dir.Path() + "tests", dir.Path() + "tests/sub/loop");
  int directories = 0;
  // tests/, dir.kl/ and sub/ are entered; the link back up is not, which keeps the count at 3.
  ScanDirectory(settings, dir.Path() + "tests/", "*.kl", true, [&](const std::string&) {
    ++directories;
    return false;
  });
  EXPECT_EQ(directories, 3);
  EXPECT_EQ(settings.InputFiles.size(), 3u);
}

TEST(ListFileTest, KeepsEntriesAndSkipsBlankAndCommentLines) {
  TempDir dir;
  // A byte order mark, CRLF, LF and lone CR line ends, spaces around entries and a last line
  // without a line end.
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
  // Spaces are trimmed but a tab is not, so "\t;tab.kl" is an entry rather than a comment.
  EXPECT_EQ(entries, (std::vector<std::string>{"first.kl", "x.kl", "\t;tab.kl", "tests/*.kl"}));
}

TEST(ListFileTest, EmptyFileHasNoEntriesAndAMissingOneFails) {
  TempDir dir;
  std::vector<std::string> entries;
  // An empty file reads successfully with no entries; a missing file and a directory both fail.
  EXPECT_TRUE(ReadListFile(dir.Write("empty.txt", ""), &entries));
  EXPECT_TRUE(entries.empty());
  EXPECT_FALSE(ReadListFile(dir.Path() + "missing.txt", &entries));
  EXPECT_FALSE(ReadListFile(dir.Path(), &entries)) << "a directory is not a list file";
}

}  // namespace

}  // namespace vorantis
