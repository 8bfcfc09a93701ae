/*
 * Drives OAuth sign-in for Gmail and Microsoft accounts from the browser step to the stored
 * result, and checks the accounts, tokens, engines and errors it leaves behind. Each sign-in
 * object is built afresh over the store, keychain, coordinator and engine registry of the test, so
 * the assertions can read its effects from those shared objects. The three loopback servers live
 * as long as the suite and are put back to normal answers before each test. A callback plays the
 * browser and counts how often a page is opened.
 */
#include "Accounts/OAuthSignIn.h"

#include "Accounts/AddAccountError.h"
#include "AccountsTest.h"
#include "Auth/OAuthError.h"
#include "Auth/URLQuery.h"
#include "FakeAuthorizationServer.h"
#include "FakeGmailServer.h"
#include "FakeGraphServer.h"
#include "Ingestion/Ingestion.h"
#include "Platform/CancellationError.h"
#include "Providers/Gmail/GmailError.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane::testing {
namespace {

// The outcome of a translated error: "cancelled", an AddAccountError case with its addresses, or
// the type that passed through.
std::string outcome(std::exception_ptr error)
{
    // An exception_ptr can only be examined by rethrowing it, so the handlers double as the type
    // check. The last one marks an error that came through untranslated, which keeps it apart from
    // the "failed" case.
    try {
        std::rethrow_exception(OAuthSignIn::translate(error));
    } catch (const CancellationError&) {
        return "cancelled";
    } catch (const AddAccountError& failure) {
        return std::string(failure.what())
            + (failure.expected().empty() ? "" : " " + failure.expected() + " " + failure.actual());
    } catch (...) {
        return "other";
    }
}

TEST(OAuthSignInTranslationTest, ErrorsOfTheSignInBecomeTheServiceErrorsFirstMatchWinning)
{
    // Cancellation and missing consent keep a meaning of their own, an AddAccountError keeps its
    // case, and the remaining errors, even a bare runtime_error, end as "failed".
    const struct {
        std::exception_ptr error;
        std::string expected;
    } cases[] = {
        {std::make_exception_ptr(OAuthError::cancelled()), "cancelled"},
        {std::make_exception_ptr(CancellationError()), "cancelled"},
        {std::make_exception_ptr(OAuthError::adminConsentRequired()), "adminConsentRequired"},
        {std::make_exception_ptr(OAuthAccounts::DifferentAccount("anna@example.com", "bo@example.com")),
            "differentAccount anna@example.com bo@example.com"},
        {std::make_exception_ptr(AddAccountError::notConfigured()), "notConfigured"},
        {std::make_exception_ptr(OAuthError::stateMismatch()), "failed"},
        {std::make_exception_ptr(OAuthError::revoked()), "failed"},
        {std::make_exception_ptr(OAuthError::network("-1001")), "failed"},
        {std::make_exception_ptr(OAuthError::authorizationFailed("server_error")), "failed"},
        {std::make_exception_ptr(GmailError::unauthorized()), "failed"},
        {std::make_exception_ptr(std::runtime_error("anything")), "failed"},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(outcome(testCase.error), testCase.expected) << testCase.expected;
    }
}

// The whole flow against the loopback authorisation, Gmail and Graph servers, with the test as the
// browser.
class OAuthSignInTest : public AccountsTest {
protected:
    static void SetUpTestSuite()
    {
        authorization = std::make_unique<FakeAuthorizationServer>();
        gmail = std::make_unique<FakeGmailServer>();
        graph = std::make_unique<FakeGraphServer>();
    }
    static void TearDownTestSuite()
    {
        // Torn down in the reverse order of their creation.
        graph.reset();
        gmail.reset();
        authorization.reset();
    }

    void SetUp() override
    {
        // The servers outlive a single test, so a changed answer, an unused fault or a recorded
        // request would otherwise leak into the next one. Tests that expect an empty request list
        // depend on this.
        authorization->answerNormally();
        authorization->clearFaults();
        authorization->clearRequests();
        gmail->reset();
        graph->reset();
    }

    HTTPTransport transport()
    {
        // One transport covers all three servers, because a single sign-in talks to the
        // authorisation server and then to the provider's mail API.
        return FakeServer::transport({authorization.get(), gmail.get(), graph.get()}, folder.path());
    }

    OAuthSignIn signIn(bool configured = true)
    {
        OAuthSignIn::Options options{.http = transport(), .clock = clock};
        // The API addresses are set in either case. With configured false only the OAuth clients
        // are left out, so a "notConfigured" result can be put down to them alone.
        options.google.apiBase = gmail->base();
        options.microsoft.apiBase = graph->base();
        if (configured) {
            options.google.oauth = authorization->google();
            options.microsoft.oauth = authorization->microsoft();
        }
        return OAuthSignIn(store, TokenVault(keychain), coordinator, engines, std::move(options));
    }

    WebAuthenticationSession::OpenURL browser()
    {
        // The callback captures the fixture, so it must not outlive the test. The count goes up
        // before the page is visited, so an attempt that throws is counted too.
        return [this](const std::string& url) {
            ++opened;
            authorization->browse(url);
        };
    }

    std::optional<OAuthTokens> stored(AccountKind kind) const
    {
        // Reads through the same keychain the sign-in writes to. The address is the mailbox the
        // fake servers report after a plain reset.
        return TokenVault(keychain).load(kind, "anna@example.com");
    }

    // An AddAccountError's case, or "none".
    template <class Call>
    std::string failure(Call call)
    {
        // Only AddAccountError is turned into text. Another exception, such as a cancellation,
        // leaves this method and fails the test instead of passing as "none".
        try {
            call();
        } catch (const AddAccountError& error) {
            return error.what();
        }
        return "none";
    }

    static inline std::unique_ptr<FakeAuthorizationServer> authorization;
    static inline std::unique_ptr<FakeGmailServer> gmail;
    static inline std::unique_ptr<FakeGraphServer> graph;
    int opened = 0;
};

TEST_F(OAuthSignInTest, ANewAccountGetsTheNextColourItsTokensAndAnImmediateSync)
{
    // Occupies indigo, so the Gmail account that follows gets blue and the Microsoft account after
    // it gets teal.
    addAccount(AccountKind::imap, "x@example.org", "indigo");

    const Account gmailAccount = signIn().connectGmail(browser(), std::nullopt);
    const Account graphAccount = signIn().connectMicrosoft(browser(), std::nullopt);

    EXPECT_EQ(opened, 2);
    EXPECT_EQ(gmailAccount.kind, AccountKind::gmail);
    EXPECT_EQ(gmailAccount.email, "anna@example.com");
    EXPECT_EQ(gmailAccount.color, "blue");
    EXPECT_EQ(graphAccount.kind, AccountKind::graph);
    EXPECT_EQ(graphAccount.color, "teal");
    // Tokens are listed in the order they were issued: Gmail first, then Microsoft. Both accounts
    // have the same address, so this also shows that the vault keeps them apart by kind.
    const std::vector<std::string> refresh = authorization->refreshTokens();
    ASSERT_EQ(refresh.size(), 2u);
    EXPECT_EQ(stored(AccountKind::gmail)->refreshToken, refresh[0]);
    EXPECT_EQ(stored(AccountKind::graph)->refreshToken, refresh[1]);
    const auto state = coordinator.state(*gmailAccount.id);
    ASSERT_TRUE(state);
    // A next sync in the distant past is already due, which is how an immediate sync shows in the
    // state.
    EXPECT_EQ(state->nextSync, Clock::distantPast);
}

TEST_F(OAuthSignInTest, SigningInAgainKeepsIdAndColourClearsTheProblemAndDropsTheOldEngine)
{
    const Account anna = addAccount(AccountKind::gmail, "anna@example.com", "pink");
    Ingestion(store).setProblem(AccountProblem::reauthRequired, *anna.id);
    // Asking for the engine puts it into the registry's cache, so the sign-in has an old engine to
    // drop.
    const auto old = engines.engine(*anna.id);
    ASSERT_NE(old, nullptr);

    const Account again = signIn().connect(anna, browser());

    EXPECT_EQ(again.id, anna.id);
    EXPECT_EQ(again.color, "pink");
    EXPECT_EQ(Ingestion(store).problem(*anna.id), std::nullopt);
    // The cast holds because the registry's factory returns nothing but the FakeEngine. The full
    // call list is compared, so a second close would fail as well.
    EXPECT_EQ(static_cast<FakeEngine&>(*old).calls(), std::vector<std::string>{"close"});
    // Looks into the cache only; engine() would build a new entry and hide whether the old one was
    // dropped.
    EXPECT_EQ(engines.cachedEngine(*anna.id), nullptr);
    // The login hint is the account's address.
    const auto requests = authorization->requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(URLQuery::value(URLQuery::items(requests.front().target), "login_hint"), "anna@example.com");
}

TEST_F(OAuthSignInTest, AnotherMailboxOnRepairChangesNothingAndNamesBothAddresses)
{
    const Account anna = addAccount(AccountKind::gmail, "anna@example.com", "pink");
    Ingestion(store).setProblem(AccountProblem::reauthRequired, *anna.id);
    // The sign-in is for anna, but the Gmail server now says that the mailbox belongs to bo.
    gmail->reset({{"email", "bo@example.com"}});

    try {
        signIn().connect(anna, browser());
        // Reached only if the sign-in returns normally, which would otherwise let the test pass
        // without checking an error.
        FAIL() << "signed in";
    } catch (const AddAccountError& error) {
        EXPECT_EQ(error.kind(), AddAccountError::Case::differentAccount);
        EXPECT_EQ(error.expected(), "anna@example.com");
        EXPECT_EQ(error.actual(), "bo@example.com");
    }
    // Tokens are looked up under both addresses, since saving them under the mailbox that actually
    // signed in would be just as wrong. The old problem must also survive, as the account is still
    // not repaired.
    EXPECT_EQ(stored(AccountKind::gmail), std::nullopt);
    EXPECT_EQ(TokenVault(keychain).load(AccountKind::gmail, "bo@example.com"), std::nullopt);
    EXPECT_EQ(Ingestion(store).problem(*anna.id), AccountProblem::reauthRequired);
    EXPECT_EQ(integer("SELECT COUNT(*) FROM account"), 1);
}

TEST_F(OAuthSignInTest, WithoutAClientOrForAPasswordAccountNothingOpens)
{
    const Account imap = addAccount(AccountKind::imap, "x@example.org");
    const Account icloud = addAccount(AccountKind::icloud, "y@icloud.com");
    const Account anna = addAccount(AccountKind::graph, "anna@example.com");

    // The first two accounts fail because of their kind although clients are configured; the last
    // two calls fail because the clients are missing.
    EXPECT_EQ(failure([&] { signIn().connect(imap, browser()); }), "notConfigured");
    EXPECT_EQ(failure([&] { signIn().connect(icloud, browser()); }), "notConfigured");
    EXPECT_EQ(failure([&] { signIn(false).connectGmail(browser(), std::nullopt); }), "notConfigured");
    EXPECT_EQ(failure([&] { signIn(false).connect(anna, browser()); }), "notConfigured");
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(authorization->requests().empty());
}

TEST_F(OAuthSignInTest, ConsentRefusalsAndBadCodesStoreNothing)
{
    // The token endpoint says the organisation has not consented.
    authorization->inject(FakeServer::Fault{.status = 400,
        .body
        = R"({"error":"invalid_grant","error_description":"AADSTS65001: The user or administrator has not consented."})",
        .pathPrefix = "/common/oauth2/v2.0/token"});
    // The description in the token response decides this case: further down, the same
    // invalid_grant without it ends as "failed".
    EXPECT_EQ(failure([&] { signIn().connectMicrosoft(browser(), std::nullopt); }), "adminConsentRequired");

    // The user refuses on the provider's page: a silent end.
    authorization->answerError("access_denied");
    // Checked directly because a refusal surfaces as CancellationError, which failure() does not
    // catch.
    EXPECT_THROW(signIn().connectGmail(browser(), std::nullopt), CancellationError);
    // Without this the next sign-in would end at the refusal again and never reach the token
    // endpoint.
    authorization->answerNormally();

    // The token endpoint refuses the code.
    authorization->inject(
        FakeServer::Fault{.status = 400, .body = R"({"error":"invalid_grant"})", .pathPrefix = "/token"});
    EXPECT_EQ(failure([&] { signIn().connectGmail(browser(), std::nullopt); }), "failed");

    EXPECT_EQ(stored(AccountKind::gmail), std::nullopt);
    EXPECT_EQ(stored(AccountKind::graph), std::nullopt);
    EXPECT_EQ(integer("SELECT COUNT(*) FROM account"), 0);
}

TEST_F(OAuthSignInTest, TheCodeOfASignInCannotBeExchangedTwice)
{
    signIn().connectGmail(browser(), std::nullopt);
    std::optional<FakeServer::Request> exchange;
    // Keeps the last token request, whose body carries everything needed to repeat the exchange.
    for (const FakeServer::Request& request : authorization->requests()) {
        if (request.path() == "/token") {
            exchange = request;
        }
    }
    ASSERT_TRUE(exchange);
    const URLRequest replay{.method = "POST",
        .url = authorization->url("/token"),
        .headers = {{"Content-Type", "application/x-www-form-urlencoded"}},
        .body = exchange->body};
    // Replayed with its verifier, as someone who saw the redirect and the exchange would.
    EXPECT_EQ(authorization->transport().send(replay, {}).status, 400);
}

}  // namespace
}  // namespace corvane::testing
