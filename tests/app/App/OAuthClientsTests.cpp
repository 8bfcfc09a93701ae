/*
 * Checks by table which strings count as a configured OAuth client identifier, with one table for
 * Google's form, judged by its ending, and one for Microsoft's, judged by its UUID shape. Rows
 * pair an identifier with the expected answer, and a loop puts each through the predicate.
 */
#include "App/OAuthClients.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane {
namespace {

struct IdentifierCase {
    std::string identifier;
    bool configured;
};

TEST(OAuthClientsTest, GoogleIdentifierIsConfiguredOnlyWithGooglesSuffix)
{
    const IdentifierCase cases[] = {
        {"", false},
        {"1234-abcdef.apps.googleusercontent.com", true},
        {"1234-abcdef", false},
        // The suffix test is case-sensitive and takes no trimming.
        {"1234-abcdef.APPS.googleusercontent.com", false},
        {"1234-abcdef.apps.googleusercontent.com ", false},
        {"1234.apps.googleusercontent.com.example.org", false},
    };
    for (const auto& testCase : cases) {
        // The rows share this one assertion, so the identifier is added to the failure text to
        // tell which row broke.
        EXPECT_EQ(OAuthClients::isGoogleClientId(testCase.identifier), testCase.configured) << testCase.identifier;
    }
}

TEST(OAuthClientsTest, MicrosoftIdentifierIsConfiguredOnlyAsAUuid)
{
    // Hex digits pass in either case, even mixed, but the 8-4-4-4-12 grouping is fixed. The last
    // row is a valid Google identifier, which must not pass here.
    const IdentifierCase cases[] = {
        {"", false},
        {"0f1e2d3c-4b5a-6978-8a9b-0c1d2e3f4a5b", true},
        {"0F1E2D3C-4B5A-6978-8A9B-0C1D2E3F4A5B", true},
        {"0f1e2d3c-4B5A-6978-8a9b-0C1D2E3F4A5B", true},
        // No hyphens, hyphens misplaced, braces, a non-hex digit, one digit short or long.
        {"0f1e2d3c4b5a69788a9b0c1d2e3f4a5b", false},
        {"0f1e2d3c4-b5a-6978-8a9b-0c1d2e3f4a5b", false},
        {"{0f1e2d3c-4b5a-6978-8a9b-0c1d2e3f4a5b}", false},
        {"0f1e2d3c-4b5a-6978-8a9b-0c1d2e3f4a5g", false},
        {"0f1e2d3c-4b5a-6978-8a9b-0c1d2e3f4a5", false},
        {"0f1e2d3c-4b5a-6978-8a9b-0c1d2e3f4a5b0", false},
        {"1234-abcdef.apps.googleusercontent.com", false},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(OAuthClients::isMicrosoftClientId(testCase.identifier), testCase.configured) << testCase.identifier;
    }
}

}  // namespace
}  // namespace corvane
