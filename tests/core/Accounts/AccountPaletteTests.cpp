/*
 * Checks which colour a new account is given, judged by the colours of the existing accounts: the
 * first unused one in palette order, or one chosen by the number of accounts when none is free.
 */
#include "Accounts/AccountPalette.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane::testing {
namespace {

std::vector<Account> coloured(const std::vector<std::string>& colors)
{
    std::vector<Account> accounts;
    for (const std::string& color : colors) {
        // The size before the push numbers the address: a0, a1 and so on.
        accounts.push_back(Account{.email = "a" + std::to_string(accounts.size()) + "@example.org", .color = color});
    }
    return accounts;
}

TEST(AccountPaletteTest, NextColorIsTheFirstFreeOneAndThenCyclesByCount)
{
    const std::vector<std::string> palette{
        "indigo", "blue", "teal", "green", "amber", "orange", "red", "pink", "purple", "graphite"};
    // Eleven accounts with no colour free: 11 mod 10 is 1, which is "blue". Ten give 0, "indigo"
    // again.
    std::vector<std::string> eleven = palette;
    eleven.push_back("teal");
    const struct {
        const char* name;
        std::vector<std::string> used;
        std::string expected;
    } cases[]{
        {"no accounts", {}, "indigo"},
        {"indigo and teal", {"indigo", "teal"}, "blue"},
        {"all ten", palette, "indigo"},
        {"eleven", eleven, "blue"},
        {"exact text only", {"Indigo", " blue"}, "indigo"},
        {"unknown colours", {"magenta", ""}, "indigo"},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(AccountPalette::nextColor(coloured(testCase.used)), testCase.expected) << testCase.name;
    }
}

}  // namespace
}  // namespace corvane::testing
