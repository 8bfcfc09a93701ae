/*
 * Pins how a token set behaves as a value: its refresh threshold, its JSON form and the refusals
 * on decoding, its description, and its equality and hash. Cases start from one sample and mostly
 * change a single field or member of a copy, so that a failure points at that field. Times are
 * counted from referenceDate, so an expiresAt number in the JSON can be read straight off the test
 * as an offset in seconds.
 */
#include "Auth/OAuthTokens.h"
#include "Coding/JsonCodingError.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <unordered_set>
#include <vector>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using TimePoint = std::chrono::system_clock::time_point;

// 2001-01-01 00:00:00 UTC, the zero of the JSON form.
const TimePoint referenceDate{978'307'200s};

// Both token strings contain SECRET, the word the refusal test looks for in error texts. The
// quarter second on the expiry is exact in binary, so 730000000.25 survives the way through a JSON
// double without rounding.
OAuthTokens sample()
{
    return {"ya29.access-SECRET", "1//refresh-SECRET", referenceDate + 730'000'000s + 250ms, "mail.read mail.send"};
}

TEST(OAuthTokens, needsRefreshWhenLessThanTwoMinutesRemain)
{
    const TimePoint now = referenceDate + 1'000'000s;
    OAuthTokens tokens = sample();

    // The limit is exclusive: with exactly 120 s left the token is still good, with 119.9 s it is
    // not. An expiry that passed an hour ago needs a refresh as well.
    const std::vector<std::pair<std::chrono::nanoseconds, bool>> cases{
        {119'900ms, true}, {120s, false}, {121s, false}, {0s, true}, {-1h, true}};
    for (const auto& [left, expected] : cases) {
        // The sum is in nanoseconds and converts implicitly only where system_clock counts that
        // finely.
        tokens.expiresAt = now + left;
        EXPECT_EQ(tokens.needsRefresh(now), expected) << left.count() << " ns left";
    }
}

TEST(OAuthTokens, jsonRoundTripAndForm)
{
    const OAuthTokens tokens = sample();
    const json object = json::parse(tokens.toJson());

    EXPECT_EQ(object.size(), 4u);
    EXPECT_EQ(object.at("accessToken"), "ya29.access-SECRET");
    EXPECT_EQ(object.at("refreshToken"), "1//refresh-SECRET");
    EXPECT_DOUBLE_EQ(object.at("expiresAt").get<double>(), 730'000'000.25);
    EXPECT_EQ(object.at("scope"), "mail.read mail.send");
    EXPECT_EQ(OAuthTokens::fromJson(tokens.toJson()), tokens);

    OAuthTokens atReference = tokens;
    atReference.expiresAt = referenceDate;
    // The JSON library compares integers and floating-point numbers by value, so 0 and 0.0 both
    // pass here.
    EXPECT_EQ(json::parse(atReference.toJson()).at("expiresAt"), 0);

    // Before the reference date the number is negative, and still reads back.
    atReference.expiresAt = referenceDate - 1500ms;
    EXPECT_DOUBLE_EQ(json::parse(atReference.toJson()).at("expiresAt").get<double>(), -1.5);
    EXPECT_EQ(OAuthTokens::fromJson(atReference.toJson()), atReference);
}

TEST(OAuthTokens, readsKeysInAnyOrderAndWholeNumbers)
{
    // The date is the JSON integer 60, not 60.0, so the reader has to take both kinds of number.
    const OAuthTokens tokens
        = OAuthTokens::fromJson(R"({"scope":"s","expiresAt":60,"refreshToken":"r","accessToken":"a"})");
    EXPECT_EQ(tokens, (OAuthTokens{"a", "r", referenceDate + 60s, "s"}));
}

TEST(OAuthTokens, refusesIncompleteOrMistypedJsonWithoutQuotingIt)
{
    // The object cases below each spoil one member of a copy of this valid form, so the reported
    // reason can only come from that member.
    const json valid = json::parse(sample().toJson());
    struct Refusal {
        const char* name;
        std::string text;
        JsonCodingError::Reason reason;
    };
    std::vector<Refusal> refusals;
    for (const char* key : {"accessToken", "refreshToken", "expiresAt", "scope"}) {
        json missing = valid;
        missing.erase(key);
        refusals.push_back({key, missing.dump(), JsonCodingError::Reason::missingMember});
    }
    json numericToken = valid;
    numericToken["accessToken"] = 12;
    refusals.push_back({"number for a token", numericToken.dump(), JsonCodingError::Reason::typeMismatch});
    json textDate = valid;
    textDate["expiresAt"] = "2024-01-01T00:00:00Z";
    refusals.push_back({"ISO text for the date", textDate.dump(), JsonCodingError::Reason::typeMismatch});
    json nullScope = valid;
    nullScope["scope"] = nullptr;
    refusals.push_back({"null scope", nullScope.dump(), JsonCodingError::Reason::typeMismatch});
    json farDate = valid;
    // A valid JSON number, so the type is right, but as seconds it is far beyond a 64-bit tick
    // count and has to be refused before conversion.
    farDate["expiresAt"] = 1e300;
    refusals.push_back({"date out of range", farDate.dump(), JsonCodingError::Reason::invalidValue});
    refusals.push_back({"array", "[]", JsonCodingError::Reason::typeMismatch});
    // The text ends before the closing brace, just after a whole token, so an error message
    // quoting the last text read would contain SECRET.
    refusals.push_back({"truncated", R"({"accessToken":"ya29.access-SECRET")", JsonCodingError::Reason::malformedText});

    for (const Refusal& refusal : refusals) {
        try {
            OAuthTokens::fromJson(refusal.text);
            // Records the failure and goes on, so the remaining cases still run.
            ADD_FAILURE() << refusal.name << ": decoded";
        } catch (const JsonCodingError& error) {
            EXPECT_EQ(error.reason(), refusal.reason) << refusal.name;
            EXPECT_EQ(std::string(error.what()).find("SECRET"), std::string::npos) << refusal.name;
        }
    }
}

TEST(OAuthTokens, descriptionHidesBothTokens)
{
    OAuthTokens tokens = sample();
    // One day plus 3'723 s, which is 1 h 2 min 3 s, gives 01:02:03 on 2 January. The 900 ms are
    // cut off, not rounded up to 01:02:04.
    tokens.expiresAt = referenceDate + 86'400s + 3'723s + 900ms;

    EXPECT_EQ(
        tokens.description(), "OAuthTokens(<dolda>, expiresAt: 2001-01-02 01:02:03 +0000, scope: mail.read mail.send)");
}

TEST(OAuthTokens, equalityAndHashCoverEveryField)
{
    const OAuthTokens base = sample();
    // One copy per field, each differing from base in that field alone, so a field left out of the
    // comparison fails its own round.
    std::vector<OAuthTokens> variants(4, base);
    variants[0].accessToken += "x";
    variants[1].refreshToken += "x";
    variants[2].expiresAt += 1us;
    variants[3].scope += " x";

    std::unordered_set<OAuthTokens> set{base};
    // The value looked up is built separately from the stored one, so equal token sets must also
    // hash alike.
    EXPECT_TRUE(set.contains(sample()));
    for (const OAuthTokens& variant : variants) {
        EXPECT_NE(variant, base);
        EXPECT_FALSE(set.contains(variant)) << variant.description();
    }
}

}  // namespace
}  // namespace corvane
