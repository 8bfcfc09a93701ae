/*
 * Pins down how version texts are parsed, ordered and compared, since isNewerVersion() decides by
 * that order whether a version is newer. Each pair is checked through AppVersion's operators and
 * through isNewerVersion() in both directions, so swapped arguments would show. A text that cannot
 * be parsed has no order, and on either side it gives "not newer".
 */
#include "App/Updates/AppVersion.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane {
namespace {

TEST(AppVersionTest, OrdersVersionsAsPeopleNumberThem)
{
    struct Case {
        std::string lower;
        std::string higher;
    };
    // Parts compare as numbers, so 1.10 is above 1.9. A suffix with letters ranks below the plain
    // version, and a numeric suffix below one with letters.
    const Case cases[] = {
        {"0.1.0", "0.2.0"},
        {"1.9", "1.10"},
        {"1.2.3", "1.2.10"},
        {"1.2", "1.2.1"},
        {"1.99.99", "2"},
        {"1.5a1", "1.5b1"},
        {"1.5b2", "1.5b10"},
        {"1.5b10", "1.5rc1"},
        {"1.5rc1", "1.5"},
        {"1.5-beta", "1.5-beta.2"},
        {"2.0-beta.2", "2.0-beta.10"},
        {"2.0-1", "2.0-alpha"},
        {"1.5", "1.5.1b1"},
    };
    for (const auto& testCase : cases) {
        const auto lower = AppVersion::parse(testCase.lower);
        const auto higher = AppVersion::parse(testCase.higher);
        ASSERT_TRUE(lower && higher) << testCase.lower << " " << testCase.higher;
        EXPECT_LT(*lower, *higher) << testCase.lower << " < " << testCase.higher;
        EXPECT_TRUE(isNewerVersion(testCase.higher, testCase.lower));
        EXPECT_FALSE(isNewerVersion(testCase.lower, testCase.higher));
    }
}

TEST(AppVersionTest, EqualVersionsAreNotNewer)
{
    // Missing parts count as zero, and build data after "+" is ignored.
    const std::pair<std::string, std::string> cases[] = {
        {"1.2", "1.2.0"},
        {"1.2.0.0", "1.2"},
        {"1.5b2", "1.5-B.2"},
        {"1.5-rc1", "1.5-rc.1"},
        {"1.0+build.7", "1.0"},
        {"01.2", "1.2"},
    };
    for (const auto& [left, right] : cases) {
        ASSERT_TRUE(AppVersion::parse(left) && AppVersion::parse(right)) << left << " " << right;
        EXPECT_EQ(*AppVersion::parse(left), *AppVersion::parse(right)) << left << " = " << right;
        EXPECT_FALSE(isNewerVersion(left, right));
        EXPECT_FALSE(isNewerVersion(right, left));
    }
}

TEST(AppVersionTest, TextThatIsNoVersionIsNeverNewer)
{
    // The last text has twenty digits, too large for a 64-bit number.
    for (const std::string text : {"", "v1.2", "1..2", "1.2.", ".1", "1.2 ", " 1.2", "1.2-", "1.2-rc.", "1.2+", "1.2_3",
             "latest", "1.2-rc!", "99999999999999999999"}) {
        EXPECT_FALSE(AppVersion::parse(text)) << '"' << text << '"';
        EXPECT_FALSE(isNewerVersion(text, "0.1.0")) << '"' << text << '"';
    }
    EXPECT_FALSE(isNewerVersion("9.0", "garbage"));
}

}  // namespace
}  // namespace corvane
