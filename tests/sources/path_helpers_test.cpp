/*
 * Checks NormalizePath, MakeAbsolutePath, MakeRelativePath and IsEqualFile against two path
 * styles: the Windows style from windows_path_style and the POSIX style. Each parameterised suite
 * walks a table of cases. A case holds a pointer to its style, the inputs and the expected string,
 * and a failure message names the style and the inputs. An empty expected string appears where a
 * path climbs above its root or the input is empty. IsEqualFile is checked directly with a few
 * pairs.
 */
#include "sources/path_helpers.h"

#include <gtest/gtest.h>

#include "windows_path_style.h"

namespace vorantis {

namespace {

// Describe tells the styles apart by the address of the object each function returns, so every
// case must point at one of these two references.
const PathStyle& Win = WindowsPathStyle();
const PathStyle& Posix = PosixPathStyle();

// The style is held by pointer so that Describe can compare it by address.
struct OneArgumentCase {
  const PathStyle* style;
  const char* path;
  const char* expected;
};

// base comes before path, in the order MakeAbsolutePath and MakeRelativePath take them.
struct TwoArgumentCase {
  const PathStyle* style;
  const char* base;
  const char* path;
  const char* expected;
};

// Any style other than the Windows one is shown as "posix".
std::string Describe(const PathStyle* style) { return style == &Win ? "windows" : "posix"; }

class NormalizePathTest : public testing::TestWithParam<OneArgumentCase> {};

TEST_P(NormalizePathTest, RemovesCurrentAndParentSteps) {
  const OneArgumentCase& c = GetParam();
  EXPECT_EQ(NormalizePath(c.path, *c.style), c.expected) << Describe(c.style) << " " << c.path;
}

// The Windows cases show forward slashes turned into backslashes ("a/b/../c" gives a\c). A parent
// step out of the drive root gives the empty string. A trailing ".." or "." with no separator
// after it is kept, as in C:\A\b\.. and C:\a\. unchanged. POSIX treats a backslash as an ordinary
// character, so a\..\b comes back as it was.
INSTANTIATE_TEST_SUITE_P(
    Cases, NormalizePathTest,
    testing::Values(OneArgumentCase{&Win, R"(C:\a\b\..\c\.\d.kl)", R"(C:\a\c\d.kl)"},
                    OneArgumentCase{&Win, "a/b/../c", R"(a\c)"},
                    OneArgumentCase{&Win, R"(C:\..\x.kl)", ""}, OneArgumentCase{&Win, "", ""},
                    OneArgumentCase{&Win, R"(C:\a\b\c\..\..\x.kl)", R"(C:\a\x.kl)"},
                    // Case and a trailing step without separator stay.
                    OneArgumentCase{&Win, R"(C:\A\b\..)", R"(C:\A\b\..)"},
                    OneArgumentCase{&Win, R"(C:\a\.)", R"(C:\a\.)"},
                    OneArgumentCase{&Posix, "/a/b/../c/./d.kl", "/a/c/d.kl"},
                    OneArgumentCase{&Posix, "/../x.kl", ""},
                    OneArgumentCase{&Posix, R"(a\..\b)", R"(a\..\b)"},
                    OneArgumentCase{&Posix, "/a/./././b", "/a/b"},
                    OneArgumentCase{&Posix, "/a/b/..", "/a/b/.."},
                    // Empty components go, so that a parent step climbs out of a directory
                    // and not out of the gap between two separators.
                    OneArgumentCase{&Posix, "sub//../sub//x.kl", "sub/x.kl"},
                    OneArgumentCase{&Posix, "/w/sub//../x.kl", "/w/x.kl"},
                    OneArgumentCase{&Posix, "/a///b/", "/a/b/"},
                    OneArgumentCase{&Win, R"(C:\A\\b\..\x)", R"(C:\A\x)"},
                    // A double separator at the start is a root.
                    OneArgumentCase{&Win, R"(\\srv\\s\x.kl)", R"(\\srv\s\x.kl)"},
                    OneArgumentCase{&Posix, "//x//y", "//x/y"},
                    // A relative path's first directory is stepped out of like any other; a
                    // step above its start leaves nothing.
                    OneArgumentCase{&Posix, "a/../b", "b"}, OneArgumentCase{&Win, R"(a\..\b)", "b"},
                    OneArgumentCase{&Posix, "a/../../b", ""}, OneArgumentCase{&Posix, "../b", ""},
                    OneArgumentCase{&Posix, "./a/b", "a/b"}));

class MakeAbsolutePathTest : public testing::TestWithParam<TwoArgumentCase> {};

// The expected results show a separator added between a base without a trailing one and the path:
// C:\work with sub\..\x.kl gives C:\work\x.kl.
TEST_P(MakeAbsolutePathTest, ResolvesAgainstTheBase) {
  const TwoArgumentCase& c = GetParam();
  EXPECT_EQ(MakeAbsolutePath(c.base, c.path, *c.style), c.expected)
      << Describe(c.style) << " " << c.base << " + " << c.path;
}

// Absolute paths win over the base: a rooted path takes only the base's drive (C:\work with
// \lib\x.kl gives C:\lib\x.kl), while a drive or UNC path is kept whole. With an empty base, the
// path is only normalised. A relative path that climbs past the root, or a base that does so
// itself, gives the empty string.
INSTANTIATE_TEST_SUITE_P(
    Cases, MakeAbsolutePathTest,
    testing::Values(
        TwoArgumentCase{&Win, R"(C:\work)", R"(\lib\x.kl)", R"(C:\lib\x.kl)"},
        TwoArgumentCase{&Win, R"(C:\work)", R"(D:\x.kl)", R"(D:\x.kl)"},
        TwoArgumentCase{&Win, R"(C:\work)", R"(\\srv\s\x.kl)", R"(\\srv\s\x.kl)"},
        TwoArgumentCase{&Win, R"(C:\work)", R"(sub\..\x.kl)", R"(C:\work\x.kl)"},
        TwoArgumentCase{&Win, "", "a/b.kl", R"(a\b.kl)"},
        TwoArgumentCase{&Win, R"(C:\work\)", "x.kl", R"(C:\work\x.kl)"},
        // Forward slashes are turned into backslashes before the path is classified.
        TwoArgumentCase{&Win, R"(C:\work)", "C:/dir/x.kl", R"(C:\dir\x.kl)"},
        TwoArgumentCase{&Posix, "/work", "/lib/x.kl", "/lib/x.kl"},
        TwoArgumentCase{&Posix, "/work", "sub/../x.kl", "/work/x.kl"},
        TwoArgumentCase{&Posix, "/work/", "x.kl", "/work/x.kl"},
        TwoArgumentCase{&Posix, "/work/a/", "../../../x.kl", ""},
        // A base that climbs above its root leaves nothing to resolve a relative path on.
        TwoArgumentCase{&Posix, "/../t/", "lib/checks.kli", ""},
        TwoArgumentCase{&Posix, "/../t", "lib/checks.kli", ""},
        TwoArgumentCase{&Posix, "/../t/", "/lib/x.kl", "/lib/x.kl"},
        TwoArgumentCase{&Posix, "/a/b/../", "c/x.kl", "/a/c/x.kl"},
        TwoArgumentCase{&Win, R"(C:\..\t\)", R"(lib\x.kl)", ""},
        TwoArgumentCase{&Win, R"(C:\..\t\)", "x.kl", ""},
        TwoArgumentCase{&Win, R"(C:\..\t\)", R"(\lib\x.kl)", R"(C:\lib\x.kl)"},
        TwoArgumentCase{&Win, R"(C:\..\t\)", R"(D:\x.kl)", R"(D:\x.kl)"},
        TwoArgumentCase{&Posix, "", "a/./b.kl", "a/b.kl"}));

class MakeRelativePathTest : public testing::TestWithParam<TwoArgumentCase> {};

TEST_P(MakeRelativePathTest, ShowsPathsNearTheBaseRelative) {
  const TwoArgumentCase& c = GetParam();
  // Relative output appears only when the path is near the base. Otherwise the normalised path
  // comes back whole.
  EXPECT_EQ(MakeRelativePath(c.base, c.path, *c.style), c.expected)
      << Describe(c.style) << " " << c.base << " , " << c.path;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MakeRelativePathTest,
    testing::Values(TwoArgumentCase{&Win, R"(C:\work\)", R"(c:\WORK\t\a.kl)", R"(t\a.kl)"},
                    TwoArgumentCase{&Win, R"(C:\work\p\q\)", R"(C:\work\a.kl)", R"(..\..\a.kl)"},
                    TwoArgumentCase{&Win, R"(C:\a\b\c\)", R"(C:\x.kl)", R"(..\..\..\x.kl)"},
                    TwoArgumentCase{&Win, R"(C:\a\b\c\d\)", R"(C:\x.kl)", R"(C:\x.kl)"},
                    TwoArgumentCase{&Win, R"(C:\work\)", R"(D:\x\.\y.kl)", R"(D:\x\y.kl)"},
                    TwoArgumentCase{&Win, R"(C:\work\)", R"(a\.\b.kl)", R"(a\b.kl)"},
                    TwoArgumentCase{&Win, R"(C:\ab\)", R"(C:\abc\x.kl)", R"(..\abc\x.kl)"},
                    TwoArgumentCase{&Win, R"(C:\work)", R"(C:\work\x.kl)", "x.kl"},
                    TwoArgumentCase{&Win, R"(\\srv\s\)", R"(\\SRV\s\x.kl)", "x.kl"},
                    TwoArgumentCase{&Win, R"(\\srv\s\)", R"(\\other\s\x.kl)", R"(\\other\s\x.kl)"},
                    TwoArgumentCase{&Win, R"(C:\work\)", "", ""},
                    TwoArgumentCase{&Posix, "/work/", "/work/t/a.kl", "t/a.kl"},
                    TwoArgumentCase{&Posix, "/work/p/q/", "/work/a.kl", "../../a.kl"},
                    TwoArgumentCase{&Posix, "/a/b/c/", "/x.kl", "../../../x.kl"},
                    TwoArgumentCase{&Posix, "/a/b/c/d/", "/x.kl", "/x.kl"},
                    TwoArgumentCase{&Posix, "/work/", "/WORK/x.kl", "../WORK/x.kl"},
                    TwoArgumentCase{&Posix, "/work/", "rel/./x.kl", "rel/x.kl"},
                    TwoArgumentCase{&Posix, "/ab/", "/abc/x.kl", "../abc/x.kl"}));

// Both paths are normalised before comparing, and the comparison ignores case only in the Windows
// style. An empty result on either side is never equal, not even to itself.
TEST(IsEqualFileTest, ComparesNormalisedPathsInTheStyleOfCase) {
  EXPECT_TRUE(IsEqualFile(R"(C:\A\x.kl)", R"(c:\a\.\X.KL)", Win));
  EXPECT_FALSE(IsEqualFile("", "", Win));
  EXPECT_FALSE(IsEqualFile(R"(C:\a\x.kl)", R"(C:\b\x.kl)", Win));
  EXPECT_TRUE(IsEqualFile("/a/b/../x.kl", "/a/x.kl", Posix));
  EXPECT_FALSE(IsEqualFile("/a/x.kl", "/A/x.kl", Posix));
  EXPECT_FALSE(IsEqualFile("/../x", "/../x", Posix)) << "both normalise to nothing";
}

}  // namespace

}  // namespace vorantis
