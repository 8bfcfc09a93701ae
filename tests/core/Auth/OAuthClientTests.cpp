/*
 * Drives OAuthClient through real HTTPS requests to a local stub and checks both what it sends and
 * how it reads the answers. A test sets answer, makes a call with a fixed time, and compares the
 * resulting tokens or OAuthError; the requests the server recorded show the form bodies. Exchange
 * is strict about the refresh token and the scopes, while refresh fills gaps from the tokens it
 * was given. Both map refusals, unusable answers and transport failures to OAuthError.
 */
#include "Auth/FormEncoding.h"
#include "Auth/OAuthClient.h"
#include "Auth/OAuthError.h"

#include "HttpsStubServer.h"
#include "TestCertificates.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using testing::HttpsStubServer;
using TimePoint = std::chrono::system_clock::time_point;

// Passed to the calls in place of the real time, so expiry times can be compared exactly.
const TimePoint now{1'740'820'530s};

class OAuthClientTest : public ::testing::Test {
protected:
    // The next answer of the token endpoint.
    HttpsStubServer::Response answer = HttpsStubServer::json(200, "{}");
    testing::TestCertificates certificates;
    // Reads answer anew for each request, whatever its path, so a test must assign it before the
    // call it is meant for. The same answer serves "/token" and "/revoke".
    HttpsStubServer server{certificates, [this](const HttpsStubServer::Request&) { return answer; }};
    HTTPTransport http = HTTPTransport::over(std::make_shared<const URLSession>(certificates.authorityFile().string()));

    // A provider without a revocation endpoint stays without one. Setting it regardless would make
    // the revocation test send a request for Microsoft as well.
    OAuthProvider atStub(OAuthProvider provider) const
    {
        provider.tokenEndpoint = server.url("/token");
        if (provider.revocationEndpoint) {
            provider.revocationEndpoint = server.url("/revoke");
        }
        return provider;
    }

    OAuthClient microsoft() const { return OAuthClient(atStub(OAuthProvider::microsoft("ms-client")), http); }
    OAuthClient google() const { return OAuthClient(atStub(OAuthProvider::google("g-client")), http); }

    // Turns a thrown OAuthError into a value that can be compared. Other exception types pass
    // through and fail the test. If nothing is thrown, the failure is recorded and a filler error
    // returned, since the function must return something.
    OAuthError failure(const std::function<void()>& call) const
    {
        try {
            call();
        } catch (const OAuthError& error) {
            return error;
        }
        ADD_FAILURE() << "no OAuthError";
        return OAuthError::network("none");
    }
};

// The set that refreshes start from. Its refresh token and scope differ from those in the answers,
// so the results show which values were kept.
const OAuthTokens stored{"old-access", "old-refresh", now - 10s, "old scope"};

TEST_F(OAuthClientTest, exchangesACode)
{
    const OAuthClient client = microsoft();
    // The redirect address given here must turn up again in the exchange body, because the token
    // endpoint compares it with the one used for sign-in.
    const AuthorizationRequest request(
        client.provider().redirectingTo("http://127.0.0.1:4711/oauth2redirect"), std::nullopt);
    // Graph answers with its resource in front and in letters of its own choosing.
    answer = HttpsStubServer::json(200,
        R"({"access_token":"A1","refresh_token":"R1","expires_in":1800,"token_type":"Bearer",)"
        R"("scope":"https://graph.microsoft.com/user.read https://graph.microsoft.com/Mail.ReadWrite )"
        R"(https://graph.microsoft.com/MAIL.SEND https://graph.microsoft.com/MailboxSettings.Read"})");

    const OAuthTokens tokens = client.exchange("the-code", request, now);

    EXPECT_EQ(tokens.accessToken, "A1");
    EXPECT_EQ(tokens.refreshToken, "R1");
    EXPECT_EQ(tokens.expiresAt, now + 1800s);
    EXPECT_EQ(tokens.scope,
        "https://graph.microsoft.com/user.read https://graph.microsoft.com/Mail.ReadWrite "
        "https://graph.microsoft.com/MAIL.SEND https://graph.microsoft.com/MailboxSettings.Read");
    const auto received = server.requests();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, "POST");
    EXPECT_EQ(received[0].target, "/token");
    EXPECT_EQ(received[0].header("Content-Type"), "application/x-www-form-urlencoded");
    // The verifier must come from the same request whose challenge went out in the sign-in URL.
    // The keys are in the sorted order of FormEncoding.
    EXPECT_EQ(received[0].body,
        "client_id=ms-client&code=the-code&code_verifier=" + request.pkce.verifier
            + "&grant_type=authorization_code&redirect_uri=http%3A%2F%2F127.0.0.1%3A4711%2Foauth2redirect");
}

TEST_F(OAuthClientTest, exchangeRequiresARefreshTokenAndTheScopes)
{
    const OAuthClient client = microsoft();
    const AuthorizationRequest request(client.provider(), std::nullopt);
    const std::string allScopes = "User.Read Mail.ReadWrite Mail.Send MailboxSettings.Read";
    struct Case {
        std::string body;
        OAuthError expected;
    };
    // The first two cases grant the scopes, so just the refresh token can be at fault; an empty
    // one counts as missing. The third lacks Mail.Send. The last shows that an exchange does not
    // take silence about scopes as consent.
    const std::vector<Case> cases{
        {R"({"access_token":"A","scope":")" + allScopes + R"("})", OAuthError::missingRefreshToken()},
        {R"({"access_token":"A","refresh_token":"","scope":")" + allScopes + R"("})",
            OAuthError::missingRefreshToken()},
        {R"({"access_token":"A","refresh_token":"R","scope":"User.Read Mail.ReadWrite MailboxSettings.Read"})",
            OAuthError::insufficientScope()},
        {R"({"access_token":"A","refresh_token":"R"})", OAuthError::insufficientScope()},
    };
    for (const Case& testCase : cases) {
        answer = HttpsStubServer::json(200, testCase.body);
        EXPECT_EQ(failure([&] { client.exchange("c", request, now); }), testCase.expected) << testCase.body;
    }

    // offline_access may be missing; without "expires_in" a token lives an hour.
    answer = HttpsStubServer::json(200, R"({"access_token":"A","refresh_token":"R","scope":")" + allScopes + R"("})");
    const OAuthTokens tokens = client.exchange("c", request, now);
    EXPECT_EQ(tokens.expiresAt, now + 3600s);

    const OAuthClient gmail = google();
    // Google gets no exception: an answer without a scope is refused here too, although both
    // tokens are present.
    answer = HttpsStubServer::json(200, R"({"access_token":"A","refresh_token":"R","expires_in":3599})");
    EXPECT_EQ(failure([&] { gmail.exchange("c", AuthorizationRequest(gmail.provider(), std::nullopt), now); }),
        OAuthError::insufficientScope());
}

TEST_F(OAuthClientTest, mapsErrorAnswers)
{
    const OAuthClient client = microsoft();
    struct Case {
        const char* name;
        HttpsStubServer::Response response;
        OAuthError expected;
    };
    // A consent number in the description outweighs the error code, so invalid_grant can mean
    // either revoked or adminConsentRequired. Where an error body yields no usable code, the HTTP
    // status is still kept. A 200 with an unusable body becomes invalid_response, including a
    // wrongly typed optional field and a lifetime such as 1e300 that no time point can hold. A
    // body without end counts as a transport failure.
    const std::vector<Case> cases{
        {"refused grant", HttpsStubServer::json(400, R"({"error":"invalid_grant"})"), OAuthError::revoked()},
        {"interaction", HttpsStubServer::json(400, R"({"error":"interaction_required"})"), OAuthError::revoked()},
        {"consent whatever the code",
            HttpsStubServer::json(400, R"({"error":"invalid_grant","error_description":"AADSTS65001: no consent"})"),
            OAuthError::adminConsentRequired()},
        {"other code", HttpsStubServer::json(400, R"({"error":"invalid_client"})"),
            OAuthError::server(400, "invalid_client")},
        {"HTML error page", {502, {{"Content-Type", "text/html"}}, "<html><body>Bad Gateway</body></html>"},
            OAuthError::server(502, std::nullopt)},
        {"array", HttpsStubServer::json(401, R"(["invalid_grant"])"), OAuthError::server(401, std::nullopt)},
        {"wrongly typed error", HttpsStubServer::json(400, R"({"error":7})"), OAuthError::server(400, std::nullopt)},
        {"HTML success", {200, {}, "<html></html>"}, OAuthError::server(200, "invalid_response")},
        {"array success", HttpsStubServer::json(200, "[]"), OAuthError::server(200, "invalid_response")},
        {"no access token", HttpsStubServer::json(200, R"({"refresh_token":"R"})"),
            OAuthError::server(200, "invalid_response")},
        {"lifetime as text", HttpsStubServer::json(200, R"({"access_token":"A","expires_in":"3600"})"),
            OAuthError::server(200, "invalid_response")},
        {"lifetime beyond the clock", HttpsStubServer::json(200, R"({"access_token":"A","expires_in":1e300})"),
            OAuthError::server(200, "invalid_response")},
        {"scope as number", HttpsStubServer::json(200, R"({"access_token":"A","scope":5})"),
            OAuthError::server(200, "invalid_response")},
        {"body without end", {200, {}, "", true}, OAuthError::network("-1103")},
    };
    for (const Case& testCase : cases) {
        answer = testCase.response;
        // Refresh is used because it accepts answers without a refresh token or scope, so neither
        // of those gaps can hide the error under test.
        const OAuthError error = failure([&] { client.refresh(stored, now); });
        EXPECT_EQ(error, testCase.expected) << testCase.name << ": " << error.what();
        // Our texts name cases and codes, never a token.
        EXPECT_EQ(std::string(error.what()).find("old-refresh"), std::string::npos);
    }
}

TEST_F(OAuthClientTest, refreshKeepsWhatTheAnswerLeavesOut)
{
    const OAuthClient client = google();
    answer = HttpsStubServer::json(200, R"({"access_token":"A2","expires_in":120})");
    EXPECT_EQ(client.refresh(stored, now), (OAuthTokens{"A2", "old-refresh", now + 120s, "old scope"}));
    // An empty refresh token and a null scope are treated like absent fields, and the missing
    // lifetime becomes 3600 seconds. Storing the empty token would make the next refresh
    // impossible.
    answer = HttpsStubServer::json(200, R"({"access_token":"A3","refresh_token":"","scope":null})");
    EXPECT_EQ(client.refresh(stored, now), (OAuthTokens{"A3", "old-refresh", now + 3600s, "old scope"}));
    // A whole number written as 60.0 is a valid lifetime, unlike the text "3600" in the error
    // table. Values that are present replace the old ones.
    answer
        = HttpsStubServer::json(200, R"({"access_token":"A4","refresh_token":"R4","scope":"s t","expires_in":60.0})");
    EXPECT_EQ(client.refresh(stored, now), (OAuthTokens{"A4", "R4", now + 60s, "s t"}));

    const auto received = server.requests();
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0].body, "client_id=g-client&grant_type=refresh_token&refresh_token=old-refresh");
}

TEST_F(OAuthClientTest, revokesOnlyWhereTheProviderCan)
{
    // Revocation ignores the server's refusal: an exception from this 500 would end the test.
    answer = HttpsStubServer::json(500, "oops");
    const OAuthTokens tokens{"a", "1//r+t/x", now, ""};
    google().revoke(tokens);
    microsoft().revoke(tokens);

    const auto received = server.requests();
    // The single request is Google's; for Microsoft nothing is sent.
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].target, "/revoke");
    // Encoding under the key "t" gives "t=" plus the value, and substr(2) cuts those two
    // characters off. The literal on the next line keeps the check from resting on the encoder
    // alone.
    EXPECT_EQ(received[0].body, "token=" + FormEncoding::encode({{"t", "1//r+t/x"}}).substr(2));
    EXPECT_EQ(received[0].body, "token=1%2F%2Fr%2Bt%2Fx");
}

TEST_F(OAuthClientTest, transportFailuresAreNetworkErrors)
{
    // The redirect leads from HTTPS to plain HTTP on the same port. It must end as a network
    // error, not as a server error with status 302.
    answer = {302, {{"Location", "http://127.0.0.1:" + std::to_string(server.port()) + "/token"}}, ""};
    EXPECT_EQ(failure([&] { google().refresh(stored, now); }), OAuthError::network("-1002"));

    OAuthProvider nowhere = OAuthProvider::google("g");
    // Relies on nothing listening on port 1 of the local machine, so the connection itself fails
    // before any HTTP answer.
    nowhere.tokenEndpoint = "https://127.0.0.1:1/token";
    EXPECT_EQ(failure([&] { OAuthClient(nowhere, http).refresh(stored, now); }), OAuthError::network("-1004"));
}

}  // namespace
}  // namespace corvane
