// How /SHARD deals the input files out, by position or by the times of /TIMINGS, and how a
// timings file is read.

#include "driver/shard.h"

#include <gtest/gtest.h>

#include "driver/timings_file.h"
#include "support/temp_dir.h"

namespace vorantis {
namespace {

using vorantis::test_support::TempDir;
using Files = std::vector<std::string>;

// Every share of `count`, as one text: "1: a c | 2: b".
std::string Shares(const Files& files, int count, const FileTimes& times = {}) {
  std::string text;
  for (int k = 1; k <= count; ++k) {
    if (k > 1) text += " | ";
    text += std::to_string(k) + ":";
    for (const std::string& file : ShareOf(files, k, count, times)) text += " " + file;
  }
  return text;
}

struct ShareCase {
  const char* what;
  Files files;
  int count;
  FileTimes times;
  const char* expected;
};

class ShareTest : public testing::TestWithParam<ShareCase> {};

TEST_P(ShareTest, DealsEveryFileOutOnce) {
  const ShareCase& c = GetParam();
  EXPECT_EQ(Shares(c.files, c.count, c.times), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShareTest,
    testing::Values(
        // Without times: by position in the sorted list, each share in the given order.
        ShareCase{"by position", {"/d", "/b", "/a", "/c", "/e"}, 2, {}, "1: /a /c /e | 2: /d /b"},
        ShareCase{"more shares than files", {"/b", "/a"}, 3, {}, "1: /a | 2: /b | 3:"},
        ShareCase{"one share", {"/b", "/a"}, 1, {}, "1: /b /a"},
        // The issue's case: a 10-second file no longer shares with a slow one.
        ShareCase{"longest first into the lightest share",
                  {"/a", "/b", "/c", "/d", "/e"},
                  3,
                  {{"/a", 10000}, {"/b", 200}, {"/c", 4800}, {"/d", 300}, {"/e", 4000}},
                  "1: /a | 2: /c | 3: /b /d /e"},
        // Equal times go by path; the lightest share by time, then by its count of files.
        ShareCase{"ties by path",
                  {"/c", "/b", "/a", "/d"},
                  2,
                  {{"/a", 5}, {"/b", 5}, {"/c", 5}, {"/d", 5}},
                  "1: /c /a | 2: /b /d"},
        ShareCase{"ties of load by count of files",
                  {"/a", "/b", "/c"},
                  2,
                  {{"/a", 0}, {"/b", 0}, {"/c", 0}},
                  "1: /a /c | 2: /b"},
        // A file without a record counts as the median of the recorded ones: here 3000 (of
        // 1000, 3000 and 9000), so /new goes before /b's 1000 and after /c.
        ShareCase{"median for the unrecorded",
                  {"/a", "/b", "/c", "/new"},
                  2,
                  {{"/a", 9000}, {"/b", 1000}, {"/c", 3000}},
                  "1: /a | 2: /b /c /new"},
        // An even number of records: the mean of the middle two, (2000 + 4000) / 2.
        ShareCase{"median of an even count",
                  {"/a", "/b", "/c", "/d", "/new"},
                  2,
                  {{"/a", 1000}, {"/b", 2000}, {"/c", 4000}, {"/d", 5000}},
                  "1: /a /b /d | 2: /c /new"},
        // Records of files that are not tested count for nothing, not even for the median.
        ShareCase{"records of other files", {"/b", "/a"}, 2, {{"/gone", 99999}}, "1: /a | 2: /b"}));

// However the files come, each share is the same, and all of them hold every file once.
TEST(Share, DoesNotDependOnTheOrderOfTheFiles) {
  const FileTimes times{{"/a", 700}, {"/b", 300}, {"/c", 300}, {"/e", 1200}};
  const Files files{"/a", "/b", "/c", "/d", "/e", "/f", "/g"};
  Files reversed(files.rbegin(), files.rend());
  Files all;
  for (int k = 1; k <= 3; ++k) {
    Files share = ShareOf(files, k, 3, times);
    Files other = ShareOf(reversed, k, 3, times);
    std::reverse(other.begin(), other.end());
    EXPECT_EQ(share, other) << k;
    all.insert(all.end(), share.begin(), share.end());
  }
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, files);
}

struct TimingsCase {
  const char* what;
  std::string xml;
  const char* expected;  // "a=1500 b=20", or the problem after "problem: "
};

void PrintTo(const TimingsCase& c, std::ostream* out) { *out << c.what; }

class TimingsFileTest : public testing::TestWithParam<TimingsCase> {};

TEST_P(TimingsFileTest, ReadsTheTimeOfEachFile) {
  TempDir dir;
  const std::string path = dir.Write("t.xml", GetParam().xml);
  FileTimes times;
  std::string problem;
  std::string text;
  if (ReadTimingsFile(path, dir.Path(), times, problem)) {
    for (const auto& [file, time] : times) {
      if (!text.empty()) text += " ";
      text += (file.starts_with(dir.Path()) ? file.substr(dir.Path().size()) : file) + "=" +
              std::to_string(time);
    }
  } else {
    text = "problem: " + problem.replace(problem.find(path), path.size(), "<path>");
  }
  EXPECT_EQ(text, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TimingsFileTest,
    testing::Values(
        // As Vorantis writes it: a suite per file and variant, the variants added up; the
        // suite's time counts (compiling included), not its cases'.
        TimingsCase{"vorantis",
                    R"(<?xml version="1.0" encoding="UTF-8"?>
<testsuites name="Vorantis" tests="3" time="3.5">
  <testsuite name="a.kl [(no parameters)]" time="1.250" file="a.kl">
    <testcase name="One" classname="a.kl [(no parameters)]" time="1.000" file="a.kl"/>
  </testsuite>
  <testsuite name="a.kl [/UNICODE]" time="1.300" file="a.kl">
    <testcase name="One" classname="a.kl [/UNICODE]" time="1.000" file="a.kl"/>
  </testsuite>
  <testsuite name="sub/b.kl" time="0.020" file="sub/b.kl"><testcase name="x" time="9"/></testsuite>
</testsuites>
)",
                    "a.kl=2550 sub/b.kl=20"},
        // Merged from the shares of an earlier run: suites in suites, one file in two of them.
        TimingsCase{"merged",
                    R"(<testsuites><testsuites><testsuite file="a.kl" time="1"/></testsuites>
<testsuites><testsuite file="a.kl" time="2.5"/><testsuite file="/abs/c.kl" time="0.5"/></testsuites>
</testsuites>)",
                    "/abs/c.kl=500 a.kl=3500"},
        // Other writers: the cases name their files, or the suite does without a time.
        TimingsCase{"cases with files",
                    R"(<testsuite name="all" time="99">
<testcase file="a.kl" time="0.25"/><testcase file="b.kl" time="1e0"/><testcase file="a.kl" time=".5"/>
<testcase name="no file" time="7"/><testcase file="c.kl"/></testsuite>)",
                    "a.kl=750 b.kl=1000"},
        TimingsCase{
            "suite without time",
            R"(<testsuite file="a.kl"><testcase time="0.4"/><testcase time="0.6"/></testsuite>)",
            "a.kl=1000"},
        TimingsCase{"entities and ./", R"(<testsuite file="./x&amp;y.kl" time="1"/>)",
                    "x&y.kl=1000"},
        TimingsCase{"no suites", "<testsuites/>", ""},
        TimingsCase{
            "empty file", "",
            "problem: Timings file <path> is not well-formed XML: line 1: no element found"},
        TimingsCase{
            "cut short", "<testsuites>\n<testsuite file=\"a.kl\" time=\"1\">",
            "problem: Timings file <path> is not well-formed XML: line 2: no element found"},
        TimingsCase{"no XML", "a.kl 1.5\n",
                    "problem: Timings file <path> is not well-formed XML: line 1: syntax error"},
        TimingsCase{"not JUnit", "<html><testsuite file=\"a.kl\" time=\"1\"/></html>",
                    "problem: Timings file <path> is no JUnit file: its root element is <html>"},
        TimingsCase{"bad time",
                    "<testsuites>\n<testsuite file=\"a.kl\" time=\"1,5\"/></testsuites>",
                    "problem: Timings file <path> holds a time that is no number of seconds on "
                    "line 2: \"1,5\""},
        TimingsCase{"negative time", "<testsuite file=\"a.kl\" time=\"-1\"/>",
                    "problem: Timings file <path> holds a time that is no number of seconds on "
                    "line 1: \"-1\""},
        TimingsCase{"no number", "<testsuite><testcase file=\"a.kl\" time=\"nan\"/></testsuite>",
                    "problem: Timings file <path> holds a time that is no number of seconds on "
                    "line 1: \"nan\""}));

TEST(TimingsFile, ThatCannotBeReadIsTold) {
  TempDir dir;
  for (const std::string& path : {dir.Path() + "missing.xml", dir.Path()}) {
    FileTimes times;
    std::string problem;
    EXPECT_FALSE(ReadTimingsFile(path, dir.Path(), times, problem));
    EXPECT_EQ(problem, "Cannot read timings file: " + path);
  }
}

}  // namespace
}  // namespace vorantis
