#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "driver/compiler_variant.h"
#include "driver/temp_file_names.h"
#include "support/temp_dir.h"

using vorantis::testing::TempDir;

namespace {

TEST(SetUpCompilerVariant, SeparatesThreadOptionAndNamesTheVariant) {
  struct Case {
    std::string variant, options, threadFlag, label;
  } cases[] = {
      {"", "", "", "(no parameters)"},
      {" /UNICODE", " /UNICODE", "", "/UNICODE"},
      {" /THREAD", " ", "\tTHREAD", "/THREAD"},
      {" /UNICODE /THREAD", " /UNICODE ", "\tTHREAD", "/UNICODE /THREAD"},
      {" /THREAD /SUBSYSTEM Gtk /THREAD", "  /SUBSYSTEM Gtk ", "\tTHREAD",
       "/THREAD /SUBSYSTEM Gtk /THREAD"},
      {" /thread", " /thread", "", "/thread"},  // only the exact word counts
      {"   ", "   ", "", "(no parameters)"},
  };
  for (const Case& c : cases) {
    const CompilerVariantSetup setup = SetUpCompilerVariant(c.variant);
    EXPECT_EQ(setup.Options, c.options) << c.variant;
    EXPECT_EQ(setup.ThreadFlag, c.threadFlag) << c.variant;
    EXPECT_EQ(setup.Label, c.label) << c.variant;
  }
}

// A run's names are taken in a directory of its own, but whatever is there already may still
// belong to someone and is never touched.
TEST(MakeTempFileName, TakesTheFirstFreeNumberAndLeavesWhatIsThereAlone) {
  TempDir dir;
  const std::string first = MakeTempFileName(dir.Path(), ".kl");
  EXPECT_EQ(first, dir.Path() + "Vorantis_TempFile0.kl");
  // The name is taken at once, as a private empty file.
  EXPECT_EQ(std::filesystem::file_size(first), 0u);
  EXPECT_EQ(std::filesystem::status(first).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(MakeTempFileName(dir.Path(), ".kl"), dir.Path() + "Vorantis_TempFile1.kl");
  // Names with another extension are counted apart.
  EXPECT_EQ(MakeTempFileName(dir.Path(), ""), dir.Path() + "Vorantis_TempFile0");
  // A file, a directory and a link of such names are skipped, left as they are.
  const std::string other = dir.Write("Vorantis_TempFile0.html", "someone else's");
  dir.MakeDirectory("Vorantis_TempFile1.html");
  std::filesystem::create_symlink(dir.Path() + "elsewhere", dir.Path() + "Vorantis_TempFile2.html");
  EXPECT_EQ(MakeTempFileName(dir.Path(), ".html"), dir.Path() + "Vorantis_TempFile3.html");
  EXPECT_EQ(std::filesystem::file_size(other), 14u);
  EXPECT_TRUE(std::filesystem::is_directory(dir.Path() + "Vorantis_TempFile1.html"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.Path() + "Vorantis_TempFile2.html"));
  EXPECT_FALSE(std::filesystem::exists(dir.Path() + "elsewhere"));
}

}  // namespace
