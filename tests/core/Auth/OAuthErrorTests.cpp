/*
 * Pins down how OAuthError behaves as a value: which payload a case carries, when two errors are
 * equal and what text what() gives. The other sign-in tests compare caught errors with expected
 * ones, so they depend on the equality checked here.
 */
#include "Auth/OAuthError.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

TEST(OAuthError, casesCarryTheirPayloads)
{
    const OAuthError server = OAuthError::server(400, "invalid_grant");
    EXPECT_EQ(server.kind(), OAuthError::Case::server);
    EXPECT_EQ(server.status(), 400);
    EXPECT_EQ(server.code(), "invalid_grant");

    // A missing code stays nullopt and is not turned into an empty string. A network error keeps
    // its number as text in code and has no status, so callers must not expect one.
    EXPECT_EQ(OAuthError::server(502, std::nullopt).code(), std::nullopt);
    EXPECT_EQ(OAuthError::network("-1001").code(), "-1001");
    EXPECT_EQ(OAuthError::network("-1001").status(), std::nullopt);
    EXPECT_EQ(OAuthError::authorizationFailed("missing_code").kind(), OAuthError::Case::authorizationFailed);
    EXPECT_EQ(OAuthError::revoked().code(), std::nullopt);
}

TEST(OAuthError, equalityNeedsTheSameCaseAndPayload)
{
    EXPECT_EQ(OAuthError::server(400, "invalid_grant"), OAuthError::server(400, "invalid_grant"));
    EXPECT_NE(OAuthError::server(400, "invalid_grant"), OAuthError::server(401, "invalid_grant"));
    EXPECT_NE(OAuthError::server(400, "invalid_grant"), OAuthError::server(400, std::nullopt));
    // The payloads match, so only the case tells these two apart. The lines above do the reverse,
    // with one case and a different status or code.
    EXPECT_NE(OAuthError::network("unknown"), OAuthError::authorizationFailed("unknown"));
    EXPECT_NE(OAuthError::cancelled(), OAuthError::stateMismatch());
    EXPECT_EQ(OAuthError::adminConsentRequired(), OAuthError::adminConsentRequired());
}

TEST(OAuthError, textNamesTheCaseAndPayloadValues)
{
    // The texts are compared in full, so any rewording shows up here. A server error without a
    // code prints "nil" in its place, and cases without a payload print just their name, without
    // brackets.
    const std::vector<std::pair<OAuthError, std::string>> cases{
        {OAuthError::authorizationFailed("server_error"), "OAuthError.authorizationFailed(server_error)"},
        {OAuthError::server(400, "invalid_grant"), "OAuthError.server(status: 400, code: invalid_grant)"},
        {OAuthError::server(503, std::nullopt), "OAuthError.server(status: 503, code: nil)"},
        {OAuthError::network("-1009"), "OAuthError.network(-1009)"},
        {OAuthError::cancelled(), "OAuthError.cancelled"},
        {OAuthError::stateMismatch(), "OAuthError.stateMismatch"},
        {OAuthError::revoked(), "OAuthError.revoked"},
        {OAuthError::missingRefreshToken(), "OAuthError.missingRefreshToken"},
        {OAuthError::insufficientScope(), "OAuthError.insufficientScope"},
        {OAuthError::adminConsentRequired(), "OAuthError.adminConsentRequired"},
    };
    for (const auto& [error, text] : cases) {
        EXPECT_EQ(std::string(error.what()), text);
    }
}

}  // namespace
}  // namespace corvane
