#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "driver/compiler_variant.h"
#include "driver/output_targets.h"
#include "driver/temp_file_names.h"
#include "support/temp_dir.h"

namespace vorantis {

using vorantis::test_support::TempDir;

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

// The debug copy and the report replace the file at their name. An input file is never
// replaced, whichever way its name is written; another file only when it is empty or holds an
// earlier output of the same kind.
TEST(CheckOutputTarget, RefusesInputFilesAndFilesOfAnotherKind) {
  TempDir dir;
  const std::string own = "OWN\r\n";
  RunSettings settings;
  settings.BaseDirectory = dir.Path();
  settings.InputFiles = {dir.Write("a.kl", "ProcedureUnit A()\nEndProcedure\n")};
  dir.Write("earlier.out", own + "more");
  dir.Write("empty.out", "");
  dir.Write("source.kl", "ProcedureUnit B()\nEndProcedure\n");
  dir.Write("short.out", "OW");
  std::filesystem::create_symlink(dir.Path() + "a.kl", dir.Path() + "link-to-input");
  std::filesystem::create_symlink(dir.Path() + "source.kl", dir.Path() + "link-to-source");
  struct Case {
    std::string target;
    bool replacesLinks;
    TargetProblem expected;
  } cases[] = {
      {"", false, TargetProblem::None},
      {"a.kl", false, TargetProblem::InputFile},  // relative to the base directory
      {dir.Path() + "sub//../a.kl", false, TargetProblem::InputFile},
      {dir.Path() + "link-to-input", true, TargetProblem::InputFile},
      {dir.Path() + "new.out", false, TargetProblem::None},
      {dir.Path() + "earlier.out", false, TargetProblem::None},
      {dir.Path() + "empty.out", false, TargetProblem::None},
      {dir.Path() + "source.kl", false, TargetProblem::ForeignFile},
      {dir.Path() + "short.out", false, TargetProblem::ForeignFile},
      {dir.Path() + "link-to-source", false, TargetProblem::ForeignFile},
      {dir.Path() + "link-to-source", true, TargetProblem::None},  // the link goes, not the file
      {dir.Path(), false, TargetProblem::None},
      {"/dev/null", false, TargetProblem::None},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CheckOutputTarget(settings, c.target, own, c.replacesLinks), c.expected) << c.target;
}

}  // namespace

}  // namespace vorantis
