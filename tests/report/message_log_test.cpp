/*
 * Checks what MessageLog sends to each output for the same calls. Each ProgressCase runs one write
 * against a fresh ReportFixture per mode and compares the captured lines with the expected
 * console, verbose console or window layout. Window lines use the RecordingSurface spelling: log
 * lines as colour letter and text, other window operations by name. Separate tests check that the
 * Verbose setting leaves the window alone and how ShownPath shortens paths against the base
 * directory.
 */
#include <gtest/gtest.h>

#include "driver/version_banner.h"
#include "report_fixture.h"

namespace {

using Lines = std::vector<std::string>;

// One scenario: a write applied to the log and the exact lines expected in each of the three
// modes, where an empty list means that mode shows nothing.
struct ProgressCase {
  const char* name;
  std::function<void(MessageLog&)> write;
  Lines console;
  Lines verbose;
  Lines window;
};

// Lets gtest name a failing parameter by its case name instead of printing the function object and
// vectors.
void PrintTo(const ProgressCase& c, std::ostream* out) { *out << c.name; }

class ProgressLineTest : public testing::TestWithParam<ProgressCase> {};

TEST_P(ProgressLineTest, ReachesEachSinkInItsLayout) {
  const ProgressCase& c = GetParam();
  for (auto [mode, expected] :
       {std::pair{Mode::Console, c.console}, std::pair{Mode::VerboseConsole, c.verbose},
        std::pair{Mode::Window, c.window}}) {
    // A new fixture per mode, so lines from one mode cannot leak into the next comparison.
    ReportFixture fixture(mode);
    c.write(fixture.Log());
    EXPECT_EQ(fixture.Output(), expected) << "mode " << static_cast<int>(mode);
  }
}

// The verbose run header frames the banner with rules four characters longer than the banner
// itself, which kBanner indents by two spaces.
const std::string kRule(VersionBanner().size() + 4, '-');
const std::string kBanner = "  " + std::string(VersionBanner());

// In the window the run start sets the file bar maximum to the file count and folds file progress
// for one file but unfolds it for two; the plain console prints nothing for any start line.
INSTANTIATE_TEST_SUITE_P(
    Lines, ProgressLineTest,
    testing::Values(
        ProgressCase{
            "run header, one file",
            [](MessageLog& log) { log.LogRunStart("Korvalang 6.1", 1); },
            {},
            {kRule, kBanner, kRule, "  Using compiler: Korvalang 6.1", ""},
            {"N|Using compiler: Korvalang 6.1", "N|", "file bar max 1", "fold", "show", "pump"}},
        ProgressCase{"run header, no compiler version, two files",
                     [](MessageLog& log) { log.LogRunStart("", 2); },
                     {},
                     {kRule, kBanner, kRule, "  Using compiler: ", ""},
                     {"N|Using compiler: ", "N|", "file bar max 2", "unfold", "show", "pump"}},
        ProgressCase{"file start",
                     [](MessageLog& log) {
                       // The index is zero-based and shown plus one, so index 1 of 2 reads "file 2
                       // of 2"; a path outside the base gets a ../ prefix.
                       log.LogFileStart("/work/a.kl", 0, 2);
                       log.LogFileStart("/other/b.kl", 1, 2);
                     },
                     {},
                     {"Preparing file 1 of 2: a.kl", "Preparing file 2 of 2: ../other/b.kl"},
                     {"file label: Processing file 1 of 2", "status: Preparing...",
                      "N|Preparing file: a.kl", "file bar = 1", "test bar = 0",
                      "compilation bar = 0", "pump", "file label: Processing file 2 of 2",
                      "status: Preparing...", "N|Preparing file: ../other/b.kl", "file bar = 2",
                      "test bar = 0", "compilation bar = 0", "pump"}},
        ProgressCase{"variant start",
                     [](MessageLog& log) { log.LogVariantStart("/UNICODE", 1, 2); },
                     {},
                     {"Compiling with: /UNICODE"},
                     {"N|Compiling with: /UNICODE", "status: Compilation 2 of 2: Compiling...",
                      "test bar = 0", "compilation bar = 2", "pump"}},
        ProgressCase{"test start",
                     [](MessageLog& log) { log.LogTestStart("Addition", 3, 5, 0, 2); },
                     {},
                     {"  Test 3 of 5: Addition()"},
                     {"test bar = 3", "T|  Test 3 of 5: Addition()",
                      "status: Compilation 1 of 2: Test 3 of 5", "pump"}},
        ProgressCase{"restart",
                     [](MessageLog& log) { log.LogRestart(); },
                     {""},
                     {"", "Restarting Program for remaining tests."},
                     {"N|", "N|Restarting Program for remaining tests.", "pump"}}));

// Verbose only widens console output, so the window events of both fixtures must be identical.
TEST(MessageLogTest, VerboseDoesNotChangeTheWindow) {
  ReportFixture quiet(Mode::Window), verbose(Mode::Window);
  verbose.settings.Verbose = true;
  for (ReportFixture* f : {&quiet, &verbose}) {
    f->Log().LogRunStart("v", 3);
    f->Log().LogTestStart("T", 1, 1, 0, 1);
  }
  EXPECT_EQ(quiet.Output(), verbose.Output());
}

// With /work/ as base a nearby path loses the prefix and any ./ segment; after moving the base to
// /a/b/c/d/, the path /x.kl is shown in full, and an empty path stays empty.
TEST(MessageLogTest, ShownPathsAreRelativeNearTheBaseAndFullFarAway) {
  ReportFixture f(Mode::Console);
  EXPECT_EQ(f.Log().ShownPath("/work/a.kl"), "a.kl");
  EXPECT_EQ(f.Log().ShownPath("/work/t/./a.kl"), "t/a.kl");
  f.settings.BaseDirectory = "/a/b/c/d/";
  EXPECT_EQ(f.Log().ShownPath("/x.kl"), "/x.kl");
  EXPECT_EQ(f.Log().ShownPath(""), "");
}

}  // namespace
