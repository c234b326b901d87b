// "Vorantis.prefs": the exact bytes written, the tolerant reading, and the settings folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "saved_choices.h"
#include "support/temp_dir.h"

namespace vorantis {
namespace {

// Reads the file in binary mode so that the BOM and the CR LF pairs are compared exactly as
// stored.
std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

SavedChoices Sample() {
  SavedChoices c;
  c.Compiler = "/opt/korvalang/compilers/klcompiler";
  c.Sources = " /home/me/tests ";
  c.Pattern = "*.kl";
  c.WholeDirectory = true;
  c.Recursive = false;
  c.IgnoreErrors = true;
  c.HideWarnings = false;
  return c;
}

// The writer puts out a UTF-8 BOM and an empty first line, then one "Key = value" line per field
// in a fixed order, each ending in CR LF. Booleans become 1 or 0, and values go out untrimmed,
// hence the two blanks before /home/me/tests.
TEST(SavedChoices, WrittenWithBomEmptyFirstLineCrLfAndKeysInOrder) {
  EXPECT_EQ(FormatSavedChoices(Sample()),
            "\xEF\xBB\xBF\r\n"
            "Compiler = /opt/korvalang/compilers/klcompiler\r\n"
            "Sources =  /home/me/tests \r\n"
            "Pattern = *.kl\r\n"
            "WholeDirectory = 1\r\n"
            "Recursive = 0\r\n"
            "IgnoreErrors = 1\r\n"
            "HideWarnings = 0\r\n");
}

TEST(SavedChoices, FileRoundTripIsByteForByte) {
  test_support::TempDir dir;
  const std::string path = dir.Path() + "Vorantis.prefs";
  SavedChoices c = Sample();
  c.Sources = "/home/me/tests";  // trailing blanks are not kept by the reader
  // A non-ASCII path checks that UTF-8 text written after the BOM reads back unchanged.
  c.Compiler = "/opt/Körvä/klcompiler";
  ASSERT_TRUE(WriteSavedChoices(path, c));
  SavedChoices back = ReadSavedChoices(path, {});
  EXPECT_EQ(back, c);
  // Writing what was read must give the same bytes as the first write and as FormatSavedChoices.
  ASSERT_TRUE(WriteSavedChoices(path + ".again", back));
  EXPECT_EQ(Bytes(path + ".again"), Bytes(path));
  EXPECT_EQ(Bytes(path), FormatSavedChoices(c));
}

TEST(SavedChoices, ReadingIsTolerantOfCaseBlanksCommentsAndGroups) {
  SavedChoices defaults;
  // No case sets this default, so every expectation also shows that keys missing from the bytes
  // keep the value of defaults.
  defaults.Compiler = "found";
  // The defaults with the changes the bytes of a case make.
  auto with = [&defaults](auto change) {
    SavedChoices c = defaults;
    change(c);
    return c;
  };
  // Each case is parsed over the same defaults. The cases show the reader's rules: keys match in
  // any case; lines may end in LF, CR or CR LF; lines starting with ';' are skipped; blanks and
  // tabs around key and value are dropped; keys after the first [group] line are ignored; and the
  // value is everything after the first '='.
  struct Case {
    const char* name;
    std::string bytes;
    SavedChoices expected;
  } cases[] = {
      {"edited by hand", "compiler=/x/klc\nRECURSIVE =1\r\n", with([](SavedChoices& c) {
         c.Compiler = "/x/klc";
         c.Recursive = true;
       })},
      {"blanks, tabs and comments",
       "\xEF\xBB\xBF\r\n  ; Compiler = no\r\n\t Sources \t=\t /src \t\r\n"
       "Pattern = *.kb\r\n",
       with([](SavedChoices& c) {
         c.Sources = "/src";
         c.Pattern = "*.kb";
       })},
      {"only keys above the first group", "WholeDirectory = 1\r[Other]\rHideWarnings = 1\r",
       with([](SavedChoices& c) { c.WholeDirectory = true; })},
      {"numbers: sign and digits, anything else 0",
       "IgnoreErrors = +7x\nHideWarnings = yes\n"
       "Recursive = -0\nWholeDirectory =  -99999999999999999999",
       with([](SavedChoices& c) {
         // "+7x" reads as 7 and the overflowing "-99999999999999999999" reads as nonzero, so both
         // tick their boxes; "yes" and "-0" read as 0.
         c.IgnoreErrors = true;
         c.WholeDirectory = true;
       })},
      {"first = splits", "Pattern = a=b\n", with([](SavedChoices& c) { c.Pattern = "a=b"; })},
      {"Latin-1 without BOM", "Sources = /d\xE9j\xE0\r\n",
       with([](SavedChoices& c) { c.Sources = "/d\xC3\xA9j\xC3\xA0"; })},
      {"UTF-8 without BOM", "Sources = /d\xC3\xA9j\xC3\xA0\r\n",
       with([](SavedChoices& c) { c.Sources = "/d\xC3\xA9j\xC3\xA0"; })},
      // C0 AF is an overlong "/", not UTF-8: kept as it is, it would reach the windows
      // as text that no UTF-8 reader accepts.
      {"overlong form without BOM is Latin-1", "Sources = /d\xC0\xAF\r\n",
       with([](SavedChoices& c) { c.Sources = "/d\xC3\x80\xC2\xAF"; })},
      {"empty file", "", defaults},
  };
  // Without a BOM, bytes that form valid UTF-8 are kept as they are; any other text is taken as
  // Latin-1 and re-encoded, each such byte becoming two. An empty file yields exactly the
  // defaults.
  for (const Case& c : cases) EXPECT_EQ(ParseSavedChoices(c.bytes, defaults), c.expected) << c.name;
}

// A missing file is not an error and gives the defaults back. The writer does not create missing
// folders, so a path under no/such fails.
TEST(SavedChoices, AMissingFileGivesTheDefaultsAndAnUnwritableOneIsRefused) {
  test_support::TempDir dir;
  SavedChoices defaults;
  defaults.Compiler = "klcompiler";
  EXPECT_EQ(ReadSavedChoices(dir.Path() + "none.prefs", defaults), defaults);
  EXPECT_FALSE(WriteSavedChoices(dir.Path() + "no/such/Vorantis.prefs", defaults));
}

// When XDG_CONFIG_HOME is set to an absolute path, it is used. The Korvalang folder is created
// together with any missing parents and returned with a final slash. When the variable is unset
// (nullptr), HOME/.config is used instead.
TEST(SettingsFolder, XdgConfigHomeElseDotConfigWithKorvalangCreated) {
  test_support::TempDir dir;
  {
    test_support::EnvironmentVariable xdg("XDG_CONFIG_HOME", (dir.Path() + "conf/deep").c_str());
    EXPECT_EQ(SettingsFolder(), dir.Path() + "conf/deep/Korvalang/");
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path() + "conf/deep/Korvalang"));
  }
  test_support::EnvironmentVariable xdg("XDG_CONFIG_HOME", nullptr);
  test_support::EnvironmentVariable home("HOME", dir.Path().c_str());
  EXPECT_EQ(SettingsFolder(), dir.Path() + ".config/Korvalang/");
  EXPECT_TRUE(std::filesystem::is_directory(dir.Path() + ".config/Korvalang"));
}

// A relative XDG_CONFIG_HOME is invalid and ignored; taking it would scatter the choices over
// whatever directory the program was started in.
TEST(SettingsFolder, ARelativeXdgConfigHomeIsIgnored) {
  test_support::TempDir dir;
  test_support::EnvironmentVariable home("HOME", dir.Path().c_str());
  // Each of these forms is relative, so HOME/.config is used every time.
  for (const char* relative : {"conf", "./conf", "../conf"}) {
    test_support::EnvironmentVariable xdg("XDG_CONFIG_HOME", relative);
    EXPECT_EQ(SettingsFolder(), dir.Path() + ".config/Korvalang/") << relative;
  }
}

}  // namespace
}  // namespace vorantis
