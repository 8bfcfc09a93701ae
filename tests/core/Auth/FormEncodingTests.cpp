/*
 * Compares FormEncoding::encode with fixed bodies: pairs come out in key order, joined by "&",
 * with their values percent-encoded as UTF-8.
 */
#include "Auth/FormEncoding.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace corvane {
namespace {

TEST(FormEncoding, encodesValuesAndSortsKeys)
{
    struct Case {
        const char* name;
        std::map<std::string, std::string> form;
        std::string body;
    };
    // A space becomes "%20", not "+", and a real plus becomes "%2B". The euro sign is three bytes
    // in UTF-8 and so gives three escapes. In the invalid input, 0xC3 opens a sequence that never
    // continues, so it is escaped alone, like 0xFF.
    const std::vector<Case> cases{
        {"escapes reserved characters", {{"redirect_uri", "a b:/c"}, {"client_id", "x+y"}},
            "client_id=x%2By&redirect_uri=a%20b%3A%2Fc"},
        {"keys in ascending order", {{"grant_type", "g"}, {"code", "c"}, {"client_id", "i"}},
            "client_id=i&code=c&grant_type=g"},
        {"unreserved stay", {{"v", "AZaz09-._~"}}, "v=AZaz09-._~"},
        {"equals and ampersand", {{"v", "a=b&c"}}, "v=a%3Db%26c"},
        {"letters and digits of every script stay", {{"v", "åÄ日本٣"}}, "v=åÄ日本٣"},
        {"other characters become their UTF-8 escapes", {{"v", "€ @!"}}, "v=%E2%82%AC%20%40%21"},
        {"bytes that are not UTF-8 are escaped one by one", {{"v", std::string("a\xff\xc3", 3)}}, "v=a%FF%C3"},
        {"empty value", {{"v", ""}}, "v="},
        {"empty form", {}, ""},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(FormEncoding::encode(testCase.form), testCase.body) << testCase.name;
    }
}

}  // namespace
}  // namespace corvane
