// The JUnit XML document, written from the suites the report keeps. The elements and
// attributes are those that the readers of CI systems check (GitLab, Jenkins, GitHub test
// reporters), in the order of the common JUnit schema.

#include <cctype>
#include <cstdio>

#include "platform/files.h"
#include "platform/system_info.h"
#include "report/junit_report.h"
#include "report/xml_text.h"

namespace vorantis {

namespace {

// Seconds with three decimals.
std::string Seconds(std::chrono::milliseconds time) {
  const long long ms = time.count();
  char text[32];
  // Splits milliseconds into whole seconds and a zero-padded remainder, so 1234 ms gives "1.234"
  // and 5 ms gives "0.005".
  std::snprintf(text, sizeof text, "%lld.%03lld", ms / 1000, ms % 1000);
  return text;
}

// Decides whether the line attribute is written: only a non-empty, all-digit string qualifies, so
// "" or "12a" leaves it out.
bool IsNumber(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

std::string Element(std::string_view indent, std::string_view tag, std::string_view text) {
  // An empty text yields no element at all, which lets optional parts vanish and lets CaseXml
  // detect an empty body.
  if (text.empty()) return "";
  return std::string(indent) + "<" + std::string(tag) + ">" + XmlText(text) + "</" +
         std::string(tag) + ">\n";
}

std::string Property(std::string_view name, std::string_view value) {
  return "      <property" + Attribute("name", name) + Attribute("value", value) + "/>\n";
}

}  // namespace

void JunitReport::Counts::Add(const Case& testCase) {
  ++tests;
  // Each comparison adds 0 or 1. Anything that is not passed, failed or error counts as skipped,
  // including cases still NotRun or Running when Document is called mid-run.
  failures += testCase.outcome == Outcome::Failed;
  errors += testCase.outcome == Outcome::Error;
  skipped += testCase.outcome != Outcome::Passed && testCase.outcome != Outcome::Failed &&
             testCase.outcome != Outcome::Error;
}

std::string JunitReport::Counts::Attributes() const {
  return Attribute("tests", std::to_string(tests)) +
         Attribute("failures", std::to_string(failures)) +
         Attribute("errors", std::to_string(errors)) +
         Attribute("skipped", std::to_string(skipped)) + Attribute("time", Seconds(time));
}

std::string JunitReport::SkipReason(const Suite& suite, const Case& testCase) const {
  // Takes the first reason that applies: the test's own skip message, then a variant that did not
  // compile, then the failure that stopped the suite, then a cancel, and otherwise a generic note.
  if (testCase.outcome == Outcome::Skipped) return testCase.message;
  if (suite.notCompiled) return "Not run: this variant did not compile.";
  if (!suite.stopReason.empty()) return suite.stopReason;
  if (cancelled_) return "Not run: the run was cancelled.";
  return "Not run: the test program did not run this test.";
}

std::string JunitReport::CaseXml(const Suite& suite, const Case& testCase) const {
  std::string xml = "    <testcase" + Attribute("name", testCase.name) +
                    Attribute("classname", suite.name) + Attribute("time", Seconds(testCase.time)) +
                    Attribute("file", testCase.file.empty() ? suite.file : testCase.file);
  if (IsNumber(testCase.line)) xml += Attribute("line", testCase.line);
  std::string body;
  switch (testCase.outcome) {
    case Outcome::Passed: break;
    case Outcome::Failed:
    case Outcome::Error: {
      const std::string tag = testCase.outcome == Outcome::Failed ? "failure" : "error";
      body += "      <" + tag + Attribute("message", testCase.message) +
              Attribute("type", testCase.type) + ">" + XmlText(testCase.text) + "</" + tag + ">\n";
      break;
    }
    // NotRun, Running and Skipped cases all land here, and each is written as skipped with the
    // reason from SkipReason.
    default: {
      const std::string reason = SkipReason(suite, testCase);
      body += "      <skipped" + Attribute("message", reason) + Attribute("type", "SKIPPED") + ">" +
              XmlText(reason) + "</skipped>\n";
    }
  }
  body += AttemptsXml(testCase);
  body += Element("      ", "system-out", testCase.output);
  // A passed case with no attempts and no output has an empty body and is written as a
  // self-closing element.
  if (body.empty()) return xml + "/>\n";
  return xml + ">\n" + body + "    </testcase>\n";
}

// As Maven Surefire writes the runs of a test run again: each failed one with its kind, message,
// record and output.
std::string JunitReport::AttemptsXml(const Case& testCase) const {
  std::string xml;
  const std::string& tag = testCase.attemptTag;
  // Returns "" for a case without attempts; the element name comes from attemptTag.
  for (const Attempt& attempt : testCase.attempts) {
    xml += "      <" + tag + Attribute("message", attempt.message) +
           Attribute("type", attempt.type) + ">\n" +
           Element("        ", "stackTrace", attempt.text) +
           Element("        ", "system-out", attempt.output) + "      </" + tag + ">\n";
  }
  return xml;
}

std::string JunitReport::SuiteXml(const Suite& suite, Counts& total) const {
  // The suite's counts start from the suite's own time. Each case is also added to the run total,
  // whose time is summed once per suite after the loop.
  Counts counts{.time = suite.time};
  std::string cases;
  for (const Case& testCase : suite.cases) {
    counts.Add(testCase);
    total.Add(testCase);
    cases += CaseXml(suite, testCase);
  }
  total.time += suite.time;
  std::string properties = "    <properties>\n";
  if (!suite.variant.empty()) properties += Property("variant", suite.variant);
  // The seed and compiler properties are always written, so the properties element is never empty;
  // the variant appears only for a suite that has one.
  properties += Property("seed", std::to_string(settings_.Seed));
  properties += Property("compiler", compilerVersion_) + "    </properties>\n";
  return "  <testsuite" + Attribute("name", suite.name) + counts.Attributes() +
         Attribute("timestamp", FormatTimestamp(suite.timestamp)) +
         Attribute("hostname", hostName_) + Attribute("file", suite.file) + ">\n" + properties +
         cases + Element("    ", "system-out", suite.output) + "  </testsuite>\n";
}

std::string JunitReport::Document() const {
  // SuiteXml fills total while the suites are written, so the root's counts are known only after
  // the loop; that is why the suites are built before the root element.
  Counts total;
  std::string suites;
  for (const Suite& suite : suites_) suites += SuiteXml(suite, total);
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites" + Attribute("name", "Vorantis") +
         total.Attributes() + ">\n" + suites + "</testsuites>\n";
}

// Rebuilds the whole document on each call and returns WriteFileWhole's result.
bool JunitReport::Write(const std::string& path) const { return WriteFileWhole(path, Document()); }

}  // namespace vorantis
