/*
 * Matches a table of patterns against names, both wholly wildcard ones and ones joined from
 * wildcard and literal parts. The whole name has to match, so an extra letter at the end is enough
 * to fail.
 */
#include <gtest/gtest.h>

#include "platform/name_pattern.h"

namespace vardeck {
namespace {

TEST(NamePattern, MatchesWildcardsIgnoringCase) {
    struct Case {
        NamePattern pattern;
        const char* name;
        bool matches;
    };
    // "*" may stand for nothing, as in scf.cfg, while "?" needs exactly one character. In the
    // joined pattern "." must follow 0012 directly, which rules out lnkh00123.x. The last name is
    // refused for its slash, though its text agrees.
    const Case cases[] = {
        {NamePattern::Glob("scf*.cfg"), "scf00012.cfg", true},
        {NamePattern::Glob("scf*.cfg"), "SCF00012.CFG", true},
        {NamePattern::Glob("scf*.cfg"), "scf.cfg", true},
        {NamePattern::Glob("scf*.cfg"), "scf00012.cfgx", false},
        {NamePattern::Glob("*.tab"), "todh.tab", true},
        {NamePattern::Glob("*.tab"), "todh.tabs", false},
        {NamePattern::Glob("a?c"), "abc", true},
        {NamePattern::Glob("a?c"), "ac", false},
        {NamePattern::Glob("lnkh").Literal("0012").ThenGlob(".*"), "lnkh0012.x", true},
        {NamePattern::Glob("lnkh").Literal("0012").ThenGlob(".*"), "lnkh00123.x", false},
        // Text from data is literal: "*" and "?" in it match only themselves.
        {NamePattern::Glob("phs0").Literal("1*?4").ThenGlob(".*"), "phs01*?4.a", true},
        {NamePattern::Glob("phs0").Literal("1*?4").ThenGlob(".*"), "phs01234.a", false},
        {NamePattern::Glob("phs0").Literal("a/b").ThenGlob(".*"), "phs0a/b.a", false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.pattern.Matches(c.name), c.matches) << c.name;
}

}  // namespace
}  // namespace vardeck
