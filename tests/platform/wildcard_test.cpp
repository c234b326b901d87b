#include "platform/wildcard.h"

#include <gtest/gtest.h>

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
                    WildcardCase{"x.kl.bak", "*.kl", false}, WildcardCase{"x.kl", "x.kl", true}));

}  // namespace vorantis
