#include "platform/wildcard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorantis {

struct WildcardCase {
  const char* name;
  const char* pattern;
  bool matches;
};

class WildcardTest : public testing::TestWithParam<WildcardCase> {};

TEST_P(WildcardTest, MatchesLikeTheFileNameRules) {
  const WildcardCase& c = GetParam();
  EXPECT_EQ(MatchesWildcard(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WildcardTest,
    testing::Values(WildcardCase{"a.kl", "*.kl", true}, WildcardCase{"a.kl", "*", true},
                    WildcardCase{"", "*", true}, WildcardCase{"", "?", false},
                    WildcardCase{"a.kl", "?.kl", true}, WildcardCase{"ab.kl", "?.kl", false},
                    WildcardCase{"test_x.kl", "test_*.kl", true},
                    WildcardCase{"a.klx", "*.kl", false},
                    // Case counts on this system, and brackets are plain characters.
                    WildcardCase{"A.KL", "*.kl", false}, WildcardCase{"[a].kl", "[a].kl", true},
                    WildcardCase{"a.kl", "[a].kl", false},
                    // Backtracking over several stars.
                    WildcardCase{"abcabcabd", "*abc*abd", true},
                    WildcardCase{"aaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*a*c", false},
                    WildcardCase{"x.kl.bak", "*.kl", false}, WildcardCase{"x.kl", "x.kl", true},
                    // A "*" of the pattern stays a wildcard where the name holds "*" or "?".
                    WildcardCase{"*aa", "*", true}, WildcardCase{"*", "*", true},
                    WildcardCase{"a*b", "a*", true}, WildcardCase{"?x", "*x", true}));

namespace {

// The rules written down as directly as possible: slow, but plainly right.
bool ReferenceMatch(std::string_view name, std::string_view pattern) {
  if (pattern.empty()) return name.empty();
  if (pattern.front() == '*')
    return ReferenceMatch(name, pattern.substr(1)) ||
           (!name.empty() && ReferenceMatch(name.substr(1), pattern));
  return !name.empty() && (pattern.front() == '?' || pattern.front() == name.front()) &&
         ReferenceMatch(name.substr(1), pattern.substr(1));
}

// Every string up to `longest` characters over an alphabet that holds the wildcards too, so
// that names with "*" and "?" in them meet patterns with both.
std::vector<std::string> AllStrings(std::size_t longest) {
  std::vector<std::string> strings{""};
  for (std::size_t i = 0; i < strings.size(); ++i) {
    if (strings[i].size() == longest) continue;
    for (char c : std::string_view("ab*?")) strings.push_back(strings[i] + c);
  }
  return strings;
}

}  // namespace

TEST(WildcardReferenceTest, AgreesWithTheReferenceOnEveryShortNameAndPattern) {
  const std::vector<std::string> names = AllStrings(5);
  const std::vector<std::string> patterns = AllStrings(4);
  for (const std::string& pattern : patterns)
    for (const std::string& name : names)
      ASSERT_EQ(MatchesWildcard(name, pattern), ReferenceMatch(name, pattern))
          << '"' << name << "\" ~ \"" << pattern << '"';
}

}  // namespace vorantis
