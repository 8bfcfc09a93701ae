/*
 * Runs AccessTokenSource against an in-memory secret store, a hand-driven clock and a local HTTPS
 * token endpoint. The fixture stores a token set with 100 seconds left, which an unforced call
 * already treats as due for refresh. Tests that need overlapping callers set held before starting
 * them, wait until the clock reports them as waiting, and then call release. Request counts, store
 * lookups and vault contents show afterwards whether a token came from memory, the vault or the
 * endpoint.
 */
#include "Auth/AccessTokenSource.h"
#include "Auth/OAuthError.h"
#include "Platform/CancellationError.h"

#include "HttpsStubServer.h"
#include "InMemorySecretStore.h"
#include "ManualClock.h"
#include "TestCertificates.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <vector>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using testing::HttpsStubServer;

constexpr const char* email = "anna@example.com";

// A token endpoint that holds each answer back until the test lets it go.
class AccessTokenSourceTest : public ::testing::Test {
protected:
    // A life of 100 seconds leads to a refresh on an unforced call, while the 10 minutes used in
    // one test do not. The limit lies somewhere between the two, so changing this number can
    // change what the other tests exercise.
    void SetUp() override { vault.save(storedTokens(100s), AccountKind::gmail, email); }

    OAuthTokens storedTokens(Clock::Duration left) const
    {
        return {"old-access", "old-refresh", clock.now() + left, "s"};
    }

    // Only the token endpoint is pointed at the stub; the other provider settings stay Google's. A
    // new source has nothing cached, so its first call must read the vault.
    AccessTokenSource makeSource() const
    {
        OAuthProvider provider = OAuthProvider::google("client");
        provider.tokenEndpoint = server.url("/token");
        return AccessTokenSource(OAuthClient(provider, http), vault, AccountKind::gmail, email, clock);
    }

    // The flag changes under the same mutex that the handler's wait uses, so the wake-up cannot
    // slip in between its check and its sleep. The flag then stays false, and later requests are
    // answered at once.
    void release()
    {
        {
            std::lock_guard guard(mutex);
            held = false;
        }
        changed.notify_all();
    }

    testing::ManualClock clock;
    std::shared_ptr<testing::InMemorySecretStore> items = std::make_shared<testing::InMemorySecretStore>();
    TokenVault vault{KeychainStore("app.corvane.Corvane", items)};

    // The handler reads held and copies answer while holding this mutex.
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    HttpsStubServer::Response answer = HttpsStubServer::json(
        200, R"({"access_token":"new-access","refresh_token":"new-refresh","expires_in":3600})");

    testing::TestCertificates certificates;
    // The handler captures this and uses mutex, changed, held and answer. They are declared before
    // the server, so they are built before it and destroyed after it; moving the server above them
    // would break that.
    HttpsStubServer server{certificates, [this](const HttpsStubServer::Request&) {
                               std::unique_lock lock(mutex);
                               changed.wait(lock, [this] { return !held; });
                               return answer;
                           }};
    HTTPTransport http = HTTPTransport::over(std::make_shared<const URLSession>(certificates.authorityFile().string()));
};

TEST_F(AccessTokenSourceTest, nothingStoredMeansRevokedWithoutARequest)
{
    vault.remove(AccountKind::gmail, email);
    AccessTokenSource source = makeSource();
    for (const bool force : {false, true}) {
        try {
            source.accessToken(force);
            FAIL() << "no error";
        } catch (const OAuthError& error) {
            EXPECT_EQ(error, OAuthError::revoked());
        }
    }
    EXPECT_TRUE(server.requests().empty());
    // Nothing found is nothing cached: each call looks again.
    EXPECT_EQ(items->lookups(), 2u);
}

TEST_F(AccessTokenSourceTest, aValidTokenIsUsedUntilTheCallerInsists)
{
    // Replaces the set from SetUp, whose 100 seconds would have caused a refresh.
    vault.save(storedTokens(10min), AccountKind::gmail, email);
    AccessTokenSource source = makeSource();
    EXPECT_EQ(source.accessToken(false), "old-access");
    EXPECT_EQ(source.accessToken(false), "old-access");
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(items->lookups(), 1u);

    // Force overrides the minutes still left on the token. The rotated refresh token must reach
    // the vault too, not just the returned access token.
    EXPECT_EQ(source.accessToken(true), "new-access");
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(vault.load(AccountKind::gmail, email)->refreshToken, "new-refresh");
}

TEST_F(AccessTokenSourceTest, concurrentCallersShareOneRefresh)
{
    // Set before the first caller starts; otherwise the refresh could finish before the others
    // join, and they would just read the cached token.
    held = true;
    AccessTokenSource source = makeSource();
    std::vector<std::future<std::string>> callers;
    for (int index = 0; index < 5; ++index) {
        // The async policy gives each caller its own thread. A deferred call would not start until
        // get(), so the five waiters would not appear before the release.
        callers.push_back(std::async(std::launch::async, [&source] { return source.accessToken(false); }));
    }
    // All five wait for the one refresh before it may answer.
    ASSERT_TRUE(clock.waitForWaiters(5));
    release();
    for (auto& caller : callers) {
        EXPECT_EQ(caller.get(), "new-access");
    }
    EXPECT_EQ(server.requests().size(), 1u);
    const auto saved = vault.load(AccountKind::gmail, email);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->accessToken, "new-access");
    // The test does not move the clock, so the expiry is exactly the unchanged now plus the
    // answer's 3600 seconds.
    EXPECT_EQ(saved->expiresAt, clock.now() + 3600s);
    // Nothing in flight any more: a forced call starts a new refresh.
    EXPECT_EQ(source.accessToken(true), "new-access");
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(AccessTokenSourceTest, aFailedRefreshReachesEveryCallerAndIsTriedAgain)
{
    held = true;
    answer = HttpsStubServer::json(400, R"({"error":"invalid_grant"})");
    AccessTokenSource source = makeSource();
    std::vector<std::future<std::string>> callers;
    for (int index = 0; index < 3; ++index) {
        callers.push_back(std::async(std::launch::async, [&source] { return source.accessToken(false); }));
    }
    ASSERT_TRUE(clock.waitForWaiters(3));
    release();
    for (auto& caller : callers) {
        try {
            // get() rethrows what the caller's thread threw. ADD_FAILURE, unlike FAIL, lets the
            // loop go on to the remaining callers.
            caller.get();
            ADD_FAILURE() << "no error";
        } catch (const OAuthError& error) {
            EXPECT_EQ(error, OAuthError::revoked());
        }
    }
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(vault.load(AccountKind::gmail, email)->accessToken, "old-access");

    // This answer has no refresh token, so the old one must survive. The unforced call refreshes
    // again because the failure left the stored set, with its 100 seconds, in place.
    answer = HttpsStubServer::json(200, R"({"access_token":"second-access"})");
    EXPECT_EQ(source.accessToken(false), "second-access");
    EXPECT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(vault.load(AccountKind::gmail, email)->refreshToken, "old-refresh");
}

TEST_F(AccessTokenSourceTest, aCallerThatStopsWaitingLeavesTheRefreshRunning)
{
    held = true;
    AccessTokenSource source = makeSource();
    std::stop_source stop;
    auto caller = std::async(std::launch::async, [&] { return source.accessToken(false, stop.get_token()); });
    ASSERT_TRUE(clock.waitForWaiters(1));
    // The stop ends this caller's wait while the endpoint still holds its answer, so the exception
    // cannot be a result of the refresh.
    stop.request_stop();
    EXPECT_THROW(caller.get(), CancellationError);

    // Arrives while the first request is still held. A total of one request proves that it joined
    // that refresh instead of starting its own.
    auto joiner = std::async(std::launch::async, [&source] { return source.accessToken(false); });
    ASSERT_TRUE(clock.waitForWaiters(1));
    release();
    EXPECT_EQ(joiner.get(), "new-access");
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(vault.load(AccountKind::gmail, email)->accessToken, "new-access");
}

TEST_F(AccessTokenSourceTest, aFailedSaveKeepsTheNewSetInMemory)
{
    AccessTokenSource source = makeSource();
    EXPECT_EQ(source.accessToken(false), "new-access");
    ASSERT_EQ(server.requests().size(), 1u);

    // The first refresh has already been saved. From here the store reports itself locked, so the
    // next refresh gets its token but cannot save it.
    items->failWith(SecretStoreError::Reason::locked);
    answer = HttpsStubServer::json(200, R"({"access_token":"third-access"})");
    try {
        source.accessToken(true);
        FAIL() << "no error";
    } catch (const KeychainStore::KeychainError& error) {
        EXPECT_EQ(error.status(), KeychainStore::KeychainError::interactionNotAllowed);
    }
    // The forced call threw, yet its token is served from memory without a third request: one
    // request came from the first call and one from the forced call. Dropping the new set on a
    // failed save would lose a token the provider has already issued.
    EXPECT_EQ(source.accessToken(false), "third-access");
    EXPECT_EQ(server.requests().size(), 2u);
}

}  // namespace
}  // namespace corvane
