/*
 * Drives the account setup flow through its public calls and checks the state it shows, with fakes
 * in place of discovery, stored settings, sign-in and certificate queries. The fake records each
 * request together with its callback, so nothing is answered until a test calls that callback;
 * this lets a test look at the flow between request and answer, answer late, or answer twice. A
 * typical path is address, look-up, password, sign-in. The last two tests cover the target the
 * flow is opened with: its JSON form, equality and hash.
 */
#include "AccountSetupFakes.h"
#include "App/Accounts/AccountSetupFlow.h"
#include "App/Accounts/AccountSetupTarget.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <unordered_set>

namespace corvane {
namespace {

using testing::settingsFor;
using testing::SetupServices;
using Step = AccountSetupFlow::Step;
using Guide = AccountSetupTarget::Guide;

// These texts are compared word for word with what the flow shows, so a change of wording there
// must be made here too.
const QString notFound = QStringLiteral("No settings were found for this address. Enter the servers below.");
const QString otherError = QStringLiteral("The account could not be added. Check the settings and try again.");

// The exception is stored by the parameter's static type: an object of a derived class would
// arrive as a plain std::runtime_error. Server errors therefore have a helper of their own.
AsyncResult<Account> failure(const std::runtime_error& error)
{
    return AsyncResult<Account>::failure(std::make_exception_ptr(error));
}

// Keeps the MailServerError type inside the exception pointer, which is what lets the flow tell a
// server's refusal from other failures.
AsyncResult<Account> serverFailure(MailServerError error)
{
    return AsyncResult<Account>::failure(std::make_exception_ptr(std::move(error)));
}

// A flow on the password step with servers filled in by hand and a password typed.
void fillManually(AccountSetupFlow& flow, const QString& email = QStringLiteral("ann@example.org"))
{
    flow.setEmail(email);
    flow.startManual(true);
    flow.setPassword(QStringLiteral(" secret "));
}

// Walks one flow forward by look-up, back again, and forward by manual entry, so that the values
// left by the first pass are there to be kept or replaced in the second.
TEST(AccountSetupFlowTest, AddressLookUpAndPasswordSteps)
{
    SetupServices fake;
    AccountSetupFlow flow({}, fake.services());
    int changes = 0;
    flow.setOnChange([&] { ++changes; });

    // Without a usable domain nothing is looked up.
    flow.setEmail(QStringLiteral("ann@"));
    flow.lookUp();
    EXPECT_EQ(flow.step(), Step::address);
    EXPECT_TRUE(fake.discovered.empty());

    // Blanks and the tab around the address are removed, but the capital in the domain stays, both
    // in the field and in the request to discovery.
    flow.setEmail(QStringLiteral(" \tann@Example.org "));
    flow.lookUp();
    EXPECT_EQ(flow.step(), Step::lookingUp);
    EXPECT_EQ(flow.email(), QStringLiteral("ann@Example.org"));
    ASSERT_EQ(fake.discovered, std::vector<std::string>{"ann@Example.org"});
    // Only that changes were announced matters here; how often the flow calls the handler is left
    // open.
    EXPECT_GT(changes, 0);

    fake.discoveries.back()(settingsFor("imap.example.org", "smtp.example.org", "ann"));
    EXPECT_EQ(flow.step(), Step::password);
    ASSERT_TRUE(flow.discovered().has_value());
    EXPECT_FALSE(flow.showManual());
    EXPECT_EQ(flow.imapHost(), QStringLiteral("imap.example.org"));
    // Port 587 with STARTTLS can only come from the answer, because the manual defaults checked
    // further down are 465 with TLS.
    EXPECT_EQ(flow.smtpPort(), 587);
    EXPECT_EQ(flow.smtpSecurity(), ServerSecurity::starttls);
    EXPECT_EQ(flow.username(), QStringLiteral("ann"));
    EXPECT_FALSE(flow.errorText().has_value());
    EXPECT_TRUE(flow.hostsToConfirm().isEmpty());

    flow.editServers();
    EXPECT_TRUE(flow.showManual());

    // Back keeps every field; a new address and manual entry give that domain's defaults.
    flow.back();
    EXPECT_EQ(flow.step(), Step::address);
    EXPECT_EQ(flow.imapHost(), QStringLiteral("imap.example.org"));
    flow.setEmail(QStringLiteral("ann@other.net"));
    // With true, the defaults replace even hosts that a look-up filled in: other.net gives
    // imap.other.net and smtp.other.net, and the whole address becomes the user name.
    flow.startManual(true);
    EXPECT_EQ(flow.step(), Step::password);
    EXPECT_TRUE(flow.showManual());
    EXPECT_EQ(flow.imapHost(), QStringLiteral("imap.other.net"));
    EXPECT_EQ(flow.smtpHost(), QStringLiteral("smtp.other.net"));
    EXPECT_EQ(flow.imapPort(), 993);
    EXPECT_EQ(flow.smtpPort(), 465);
    EXPECT_EQ(flow.smtpSecurity(), ServerSecurity::tls);
    EXPECT_EQ(flow.username(), QStringLiteral("ann@other.net"));
    // The provider and the found settings stay those of the last look-up.
    EXPECT_TRUE(flow.discovered().has_value());
}

// An empty answer is not a dead end: the flow still moves on to the password step, with the server
// fields open and filled from the address where they were empty.
TEST(AccountSetupFlowTest, NothingFoundOpensTheManualFieldsWithTheNotFoundText)
{
    SetupServices fake;
    AccountSetupFlow flow({}, fake.services());
    flow.setEmail(QStringLiteral("ann@example.org"));
    flow.lookUp();
    fake.discoveries.back()(std::nullopt);
    EXPECT_EQ(flow.step(), Step::password);
    EXPECT_TRUE(flow.showManual());
    EXPECT_EQ(flow.errorText(), notFound);
    EXPECT_EQ(flow.imapHost(), QStringLiteral("imap.example.org"));
    EXPECT_EQ(flow.username(), QStringLiteral("ann@example.org"));

    // A second look-up that finds nothing keeps the servers already filled in, even of another domain.
    flow.setImapHost(QStringLiteral("mail.example.org"));
    flow.back();
    // Going back clears the error, so the same text seen after the next look-up must have been set
    // anew.
    EXPECT_FALSE(flow.errorText().has_value());
    flow.setEmail(QStringLiteral("ann@other.net"));
    flow.lookUp();
    fake.discoveries.back()(std::nullopt);
    EXPECT_EQ(flow.imapHost(), QStringLiteral("mail.example.org"));
    EXPECT_EQ(flow.errorText(), notFound);

    // Without a mail service nothing is asked and the result is "not found".
    SetupServices closed;
    closed.mailService = false;
    AccountSetupFlow offline({}, closed.services());
    offline.setEmail(QStringLiteral("ann@example.org"));
    // No callback exists to be called here, so the flow has to reach the password step within
    // lookUp() itself; otherwise it would stay on the looking-up step for good.
    offline.lookUp();
    EXPECT_TRUE(closed.discovered.empty());
    EXPECT_EQ(offline.step(), Step::password);
    EXPECT_EQ(offline.errorText(), notFound);
}

// Discovery callbacks can outlive the flow or the look-up they were made for. Both cases are
// played by calling a kept callback at the wrong time.
TEST(AccountSetupFlowTest, AnswersForAGoneFlowOrAnOldLookUpAreDropped)
{
    SetupServices fake;
    {
        // This flow is destroyed at the end of the block while the fake still holds its callback.
        // A callback that used the flow without checking would then touch a destroyed object.
        AccountSetupFlow flow({}, fake.services());
        flow.setEmail(QStringLiteral("ann@example.org"));
        flow.lookUp();
    }
    // The flow is gone: the answer must not reach it.
    fake.discoveries.back()(settingsFor("imap.example.org", "smtp.example.org", "ann"));

    AccountSetupFlow flow({}, fake.services());
    flow.setEmail(QStringLiteral("ann@example.org"));
    flow.lookUp();
    // Copied because the second look-up records a callback of its own, after which back() no
    // longer names this one.
    auto first = fake.discoveries.back();
    first(std::nullopt);
    flow.back();
    flow.lookUp();
    // The first look-up answering again after the second one began changes nothing.
    first(settingsFor("imap.stale.org", "smtp.stale.org", "stale"));
    // Still looking up means the stale answer neither moved the step nor ended the newer look-up,
    // whose own answer is accepted next.
    EXPECT_EQ(flow.step(), Step::lookingUp);
    fake.discoveries.back()(settingsFor("imap.example.org", "smtp.example.org", "ann"));
    EXPECT_EQ(flow.imapHost(), QStringLiteral("imap.example.org"));
}

// Opening the flow with an account id replaces discovery by the stored settings. Three flows cover
// an iCloud account, an account on Gmail's servers and an id with nothing stored.
TEST(AccountSetupFlowTest, StoredAccountOpensOnThePasswordStepAndKeepsItsKind)
{
    SetupServices fake;
    AccountSetupFlow flow({.accountId = 5}, fake.services());
    EXPECT_EQ(flow.title(), QStringLiteral("Enter Password"));
    flow.prefill();
    ASSERT_EQ(fake.storedRequests, std::vector<std::int64_t>{5});
    // Asking for the settings does not move the flow; the step changes only when the answer
    // arrives.
    EXPECT_EQ(flow.step(), Step::address);

    // The address lies outside the iCloud domains, so a kind worked out from the domain alone
    // would turn this account into an IMAP one at the next sign-in.
    IMAPAccounts::Settings stored{.email = "ann@family.example",
        .displayName = "Ann",
        .kind = AccountKind::icloud,
        .imap = {"imap.mail.me.com", 993, ServerSecurity::tls},
        .smtp = {"smtp.mail.me.com", 587, ServerSecurity::starttls},
        .username = "ann@family.example"};
    fake.storedAnswers.back()(stored);
    EXPECT_EQ(flow.step(), Step::password);
    EXPECT_EQ(flow.email(), QStringLiteral("ann@family.example"));
    EXPECT_EQ(flow.name(), QStringLiteral("Ann"));
    EXPECT_EQ(flow.smtpPort(), 587);
    EXPECT_FALSE(flow.showManual());
    EXPECT_FALSE(flow.discovered().has_value());
    EXPECT_EQ(flow.provider(), KnownProvider::icloud);
    EXPECT_EQ(flow.activeGuide(), Guide::icloud);
    // With a stored account there is no way back to the address step, although the flow was on it
    // before the answer came.
    EXPECT_FALSE(flow.canGoBack());

    flow.setPassword(QStringLiteral("app-password"));
    flow.signIn();
    ASSERT_EQ(fake.signIns.size(), 1u);
    // The whole structure is compared, so a stored field that got lost or recomputed on the way
    // through the form fails here.
    EXPECT_EQ(fake.signIns[0].settings, stored);

    // A stored account on Gmail's server is a Gmail one, whatever its domain.
    SetupServices gmail;
    AccountSetupFlow gmailFlow({.accountId = 6}, gmail.services());
    gmailFlow.prefill();
    // The address is at work.example and no kind is given, which leaves the server hosts as the
    // sign of Gmail.
    gmail.storedAnswers.back()(IMAPAccounts::Settings{.email = "ann@work.example",
        .imap = {"imap.gmail.com", 993, ServerSecurity::tls},
        .smtp = {"smtp.gmail.com", 465, ServerSecurity::tls},
        .username = "ann@work.example"});
    EXPECT_EQ(gmailFlow.activeGuide(), Guide::gmail);

    // Nothing stored: the window stays on the address step.
    SetupServices missing;
    AccountSetupFlow missingFlow({.accountId = 7}, missing.services());
    missingFlow.prefill();
    missing.storedAnswers.back()(std::nullopt);
    EXPECT_EQ(missingFlow.step(), Step::address);
}

// The kind becomes iCloud through any one of three signs: the address's domain, the guide of the
// target, or the provider that discovery named. Gmail has no such effect and stays IMAP.
TEST(AccountSetupFlowTest, KindFollowsTheICloudRules)
{
    struct Case {
        const char* name;
        AccountSetupTarget target;
        const char* email;
        std::optional<KnownProvider> discoveredProvider;
        AccountKind kind;
    };
    // Each iCloud row carries a single sign, so a rule that breaks fails its own row. The Gmail
    // row has guide and provider together and must still give IMAP.
    const std::vector<Case> cases{
        {"iCloud domain without the guide", {}, "ann@icloud.com", std::nullopt, AccountKind::icloud},
        {"iCloud domain in capitals", {}, "ann@Me.COM", std::nullopt, AccountKind::icloud},
        {"other domain", {}, "ann@example.org", std::nullopt, AccountKind::imap},
        {"other domain with the iCloud guide", {.guide = Guide::icloud}, "ann@example.org", std::nullopt,
            AccountKind::icloud},
        {"other domain that discovery named iCloud", {}, "ann@example.org", KnownProvider::icloud, AccountKind::icloud},
        {"Gmail guide", {.guide = Guide::gmail}, "ann@gmail.com", KnownProvider::gmail, AccountKind::imap},
    };
    for (const Case& c : cases) {
        SetupServices fake;
        AccountSetupFlow flow(c.target, fake.services());
        flow.setEmail(QString::fromLatin1(c.email));
        flow.lookUp();
        // An assertion rather than an expectation, because the next line calls back(), which must
        // not happen on an empty list.
        ASSERT_EQ(fake.discoveries.size(), 1u) << c.name;
        // Every row gets the same neutral hosts, so the kind cannot come from a server name. The
        // built-in source matters as well: settings from a guess would need their hosts confirmed,
        // and the sign-in below would be held back.
        fake.discoveries.back()(settingsFor("imap.example.org", "smtp.example.org", c.email,
            DiscoveredSettings::Source::builtIn, c.discoveredProvider));
        flow.setPassword(QStringLiteral("pw"));
        flow.signIn();
        ASSERT_EQ(fake.signIns.size(), 1u) << c.name;
        EXPECT_EQ(fake.signIns[0].settings.kind, c.kind) << c.name;
    }
}

// Follows one sign-in from filled form to finished window, with blanks and tabs around several
// fields to show which of them are trimmed.
TEST(AccountSetupFlowTest, SuccessfulSignInSendsTrimmedFieldsAndClearsThePassword)
{
    SetupServices fake;
    AccountSetupFlow flow({}, fake.services());
    int finished = 0;
    flow.setOnFinished([&] {
        // The password is gone before the window closes.
        EXPECT_TRUE(flow.password().isEmpty());
        ++finished;
    });
    // The capital in Example.org stays in the address that is sent, while the default host made
    // from it is expected in lower case as smtp.example.org.
    fillManually(flow, QStringLiteral("Ann@Example.org"));
    flow.setName(QStringLiteral("\t Ann Andersson "));
    flow.setImapHost(QStringLiteral(" imap.example.org\t"));
    flow.setUsername(QStringLiteral(" ann "));
    flow.setSmtpPort(587);
    flow.setSmtpSecurity(ServerSecurity::starttls);
    ASSERT_TRUE(flow.canSignIn());

    flow.signIn();
    // The request is out but unanswered, and during that time neither another sign-in nor a step
    // back is allowed.
    EXPECT_TRUE(flow.isVerifying());
    EXPECT_FALSE(flow.canSignIn());
    EXPECT_FALSE(flow.canGoBack());
    // A second sign-in never overlaps the first.
    flow.signIn();
    ASSERT_EQ(fake.signIns.size(), 1u);
    const auto& call = fake.signIns[0];
    // The password is the one typed field sent exactly as entered, since blanks can be part of it.
    EXPECT_EQ(call.password, " secret ");
    EXPECT_EQ(call.settings,
        (IMAPAccounts::Settings{.email = "Ann@Example.org",
            .displayName = "Ann Andersson",
            .kind = AccountKind::imap,
            .imap = {"imap.example.org", 993, ServerSecurity::tls},
            .smtp = {"smtp.example.org", 587, ServerSecurity::starttls},
            .username = "ann"}));

    call.done(AsyncResult<Account>::success(testing::savedAccount(call.settings)));
    // The handler's own check of the password would pass unnoticed if it were never called, so the
    // call is counted.
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(flow.password().isEmpty());
    EXPECT_FALSE(flow.isVerifying());
}

// Takes away one requirement at a time and restores it before the next, so each refused sign-in
// has a single cause. The fake is looked at once at the end, where any attempt that slipped
// through would still be recorded.
TEST(AccountSetupFlowTest, SignInNeedsAPasswordServersAndAMailService)
{
    SetupServices fake;
    AccountSetupFlow flow({}, fake.services());
    fillManually(flow);
    flow.setPassword(QString());
    flow.signIn();
    flow.setPassword(QStringLiteral("pw"));
    flow.setUsername(QString());
    flow.signIn();
    flow.setUsername(QStringLiteral("ann"));
    // Switched off after the flow was built: the service's presence has to count at the moment of
    // signing in, not at construction.
    fake.mailService = false;
    flow.signIn();
    EXPECT_TRUE(fake.signIns.empty());
    EXPECT_FALSE(flow.isVerifying());
}

// Checks the mapping from error and guide to text directly through the static message(), without a
// flow or a request.
TEST(AccountSetupFlowTest, EachServerErrorHasItsText)
{
    struct Case {
        MailServerError error;
        std::optional<Guide> guide;
        QString text;
    };
    // The guide changes only the wrong-password text: the unreachable row has the Gmail guide and
    // still gets the plain sentence.
    const std::vector<Case> cases{
        // An untrusted certificate and one made out for another name are told apart.
        {MailServerError::certificate("imap.example.org"), std::nullopt,
            QStringLiteral("The certificate of imap.example.org is not trusted: it may be self-signed, expired or "
                           "issued by an authority this computer does not know.")},
        {MailServerError::certificateName("imap.example.org"), std::nullopt,
            QStringLiteral("The certificate of imap.example.org is made out for another server name: check the "
                           "server's host name.")},
        {MailServerError::unreachable("smtp.example.org"), Guide::gmail,
            QStringLiteral("smtp.example.org cannot be reached.")},
        {MailServerError::tlsNotOffered("imap.example.org"), std::nullopt,
            QStringLiteral("imap.example.org does not offer an encrypted connection.")},
        {MailServerError::wrongPassword(), std::nullopt,
            QStringLiteral("The server did not accept the user name or password.")},
        {MailServerError::wrongPassword(), Guide::icloud,
            QStringLiteral("iCloud did not accept the password. Use an app-specific password, not your Apple Account "
                           "password.")},
        {MailServerError::wrongPassword(), Guide::gmail,
            QStringLiteral("Google did not accept the password. Use an app password, not your Google password.")},
        // The error's own text never reaches the user.
        {MailServerError::rejected("550 relay denied"), std::nullopt, otherError},
        {MailServerError::mailboxMissing("INBOX"), std::nullopt, otherError},
        {MailServerError::other("EOF"), std::nullopt, otherError},
        {MailServerError::protocolError("BAD"), std::nullopt, otherError},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AccountSetupFlow::message(c.error, c.guide), c.text) << c.error.logCode();
    }
}

// Beyond the text, checks what a failed sign-in leaves behind: the flow stays on the password
// step, ready for another try.
TEST(AccountSetupFlowTest, FailuresShowTheirTextAndOpenTheServersWhereTheyCanBeMended)
{
    struct Case {
        const char* name;
        std::function<AsyncResult<Account>()> result;
        QString text;
        bool showManual;
    };
    // The server fields open when the server could not be reached or turned the request down. A
    // wrong password or a local failure such as a full disk leaves them closed, as other server
    // settings would not help.
    const std::vector<Case> cases{
        {"wrong password", [] { return serverFailure(MailServerError::wrongPassword()); },
            QStringLiteral("Google did not accept the password. Use an app password, not your Google password."),
            false},
        {"unreachable", [] { return serverFailure(MailServerError::unreachable("imap.gmail.com")); },
            QStringLiteral("imap.gmail.com cannot be reached."), true},
        {"rejected", [] { return serverFailure(MailServerError::rejected("no")); }, otherError, true},
        {"not a server error", [] { return failure(std::runtime_error("disk full")); }, otherError, false},
    };
    for (const Case& c : cases) {
        SetupServices fake;
        AccountSetupFlow flow({}, fake.services());
        // A Gmail address looked up without a guide: the provider chooses the guide.
        flow.setEmail(QStringLiteral("ann@gmail.com"));
        flow.lookUp();
        fake.discoveries.back()(settingsFor("imap.gmail.com", "smtp.gmail.com", "ann@gmail.com",
            DiscoveredSettings::Source::builtIn, KnownProvider::gmail));
        flow.setPassword(QStringLiteral("pw"));
        flow.signIn();
        ASSERT_EQ(fake.signIns.size(), 1u) << c.name;
        fake.signIns[0].done(c.result());
        EXPECT_EQ(flow.errorText(), c.text) << c.name;
        EXPECT_EQ(flow.showManual(), c.showManual) << c.name;
        EXPECT_FALSE(flow.isVerifying()) << c.name;
        EXPECT_EQ(flow.step(), Step::password) << c.name;
        // The password is cleared only by success; after a failure it stays so the user need not
        // type it again.
        EXPECT_EQ(flow.password(), QStringLiteral("pw")) << c.name;
        EXPECT_TRUE(fake.certificates.empty()) << c.name;
    }
}

// A certificate error starts a second request, which asks the failing server for the names in its
// certificate so that one can be offered as the right host. Both servers take a turn at failing
// here.
TEST(AccountSetupFlowTest, CertificateErrorAsksTheFailingImplicitTLSServerForItsNames)
{
    SetupServices fake;
    AccountSetupFlow flow({}, fake.services());
    fillManually(flow);
    flow.setSmtpHost(QStringLiteral("Smtp.Example.org"));
    flow.signIn();
    // The error carries the host just as it was typed. Matching it against the two fields picks
    // the outgoing server, hence port 465 below.
    fake.signIns[0].done(serverFailure(MailServerError::certificateName("Smtp.Example.org")));
    // The outgoing server failed: its endpoint is asked, and the window waits for the answer.
    ASSERT_EQ(fake.certificates.size(), 1u);
    EXPECT_EQ(fake.certificates[0].host, "Smtp.Example.org");
    EXPECT_EQ(fake.certificates[0].port, 465);
    // The sign-in has already failed and its text is shown, yet the flow counts as verifying until
    // the names arrive.
    EXPECT_TRUE(flow.isVerifying());
    EXPECT_EQ(flow.errorText(),
        QStringLiteral("The certificate of Smtp.Example.org is made out for another server name: check the server's "
                       "host name."));

    fake.certificates[0].done({"mail.hoster.net", "alt.hoster.net"});
    EXPECT_FALSE(flow.isVerifying());
    EXPECT_TRUE(flow.showManual());
    ASSERT_TRUE(flow.certificateSuggestion().has_value());
    // The first name of the list is offered and the second ignored. The host to be replaced is
    // given in lower case, although the field holds Smtp.Example.org.
    EXPECT_EQ(*flow.certificateSuggestion(),
        (AccountSetupFlow::CertificateSuggestion{
            QStringLiteral("smtp.example.org"), QStringLiteral("mail.hoster.net")}));

    // The lower-case name still has to find the field typed with capitals. Accepting the
    // suggestion also clears it and the error, and leaves the incoming host alone.
    flow.useSuggestedServer(flow.certificateSuggestion()->from, flow.certificateSuggestion()->to);
    EXPECT_EQ(flow.smtpHost(), QStringLiteral("mail.hoster.net"));
    EXPECT_EQ(flow.imapHost(), QStringLiteral("imap.example.org"));
    EXPECT_FALSE(flow.certificateSuggestion().has_value());
    EXPECT_FALSE(flow.errorText().has_value());
    // Nothing is sent again until the user signs in.
    EXPECT_EQ(fake.signIns.size(), 1u);

    // No names: no suggestion, the manual fields all the same.
    flow.signIn();
    // An untrusted certificate asks for names just as a wrong name does; this time the incoming
    // server failed, so port 993 is asked.
    fake.signIns[1].done(serverFailure(MailServerError::certificate("imap.example.org")));
    ASSERT_EQ(fake.certificates.size(), 2u);
    EXPECT_EQ(fake.certificates[1].host, "imap.example.org");
    EXPECT_EQ(fake.certificates[1].port, 993);
    fake.certificates[1].done({});
    EXPECT_FALSE(flow.certificateSuggestion().has_value());
    EXPECT_TRUE(flow.showManual());
}

// Two comparisons with different rules meet here: finding the failing server is exact, while
// replacing hosts ignores letter case and surrounding blanks.
TEST(AccountSetupFlowTest, CertificateSuggestionReplacesEveryHostEqualToTheFailingOne)
{
    SetupServices fake;
    AccountSetupFlow flow({}, fake.services());
    fillManually(flow);
    // Both servers on one host in different letter case: both fields are replaced.
    flow.setImapHost(QStringLiteral(" MAIL.example.org"));
    flow.setSmtpHost(QStringLiteral("mail.example.org\t"));
    flow.signIn();
    fake.signIns[0].done(serverFailure(MailServerError::certificate("mail.example.org")));
    ASSERT_EQ(fake.certificates.size(), 1u);
    // Host names from errors are compared exactly: this one is the outgoing server's.
    EXPECT_EQ(fake.certificates[0].host, "mail.example.org");
    fake.certificates[0].done({"server.hoster.net"});
    // A copy, so both names outlast the suggestion, which is cleared when it is accepted.
    const auto suggestion = *flow.certificateSuggestion();
    EXPECT_EQ(suggestion.from, QStringLiteral("mail.example.org"));
    flow.useSuggestedServer(suggestion.from, suggestion.to);
    EXPECT_EQ(flow.imapHost(), QStringLiteral("server.hoster.net"));
    EXPECT_EQ(flow.smtpHost(), QStringLiteral("server.hoster.net"));
}

// Names are asked for only where TLS starts with the connection. With STARTTLS the failure is
// final at once, and the flow does not wait.
TEST(AccountSetupFlowTest, CertificateErrorOnAStartTLSServerAsksForNoNames)
{
    SetupServices fake;
    AccountSetupFlow flow({}, fake.services());
    fillManually(flow);
    // Only the security changes and the port stays at 993, so the decision has to follow the
    // security setting and not the port number.
    flow.setImapSecurity(ServerSecurity::starttls);
    flow.signIn();
    fake.signIns[0].done(serverFailure(MailServerError::certificate("imap.example.org")));
    EXPECT_TRUE(fake.certificates.empty());
    EXPECT_FALSE(flow.isVerifying());
    EXPECT_TRUE(flow.showManual());
    EXPECT_EQ(flow.errorText(),
        QStringLiteral("The certificate of imap.example.org is not trusted: it may be self-signed, expired or issued "
                       "by an authority this computer does not know."));
}

// The password must not go to a host that nobody vouched for. Each row gives found settings and
// the hosts the user has to confirm before signIn() does anything.
TEST(AccountSetupFlowTest, HostsOnlyDNSOrAnotherDomainNamedNeedConfirmationBeforeThePasswordGoes)
{
    struct Case {
        const char* name;
        DiscoveredSettings settings;
        QStringList toConfirm;
    };
    auto outside = settingsFor("imap.hoster.net", "smtp.example.org", "ann", DiscoveredSettings::Source::autoconfig);
    // Set by hand because the flow goes by this flag: the built-in Gmail row has hosts outside
    // example.org too, and needs no confirmation.
    outside.imapNeedsConfirmation = true;
    // SRV records and guesses need confirmation even for hosts inside the address's own domain.
    // Where both servers share a host, as in the SRV row, it is listed once.
    const std::vector<Case> cases{
        {"in-domain autoconfig", settingsFor("imap.example.org", "smtp.example.org", "ann"), {}},
        {"built in", settingsFor("imap.gmail.com", "smtp.gmail.com", "ann", DiscoveredSettings::Source::builtIn), {}},
        {"host outside the domain", outside, {QStringLiteral("imap.hoster.net")}},
        {"SRV records", settingsFor("mail.example.org", "mail.example.org", "ann", DiscoveredSettings::Source::srv),
            {QStringLiteral("mail.example.org")}},
        {"guess", settingsFor("imap.example.org", "smtp.example.org", "ann", DiscoveredSettings::Source::guess),
            {QStringLiteral("imap.example.org"), QStringLiteral("smtp.example.org")}},
    };
    for (const Case& c : cases) {
        SetupServices fake;
        AccountSetupFlow flow({}, fake.services());
        flow.setEmail(QStringLiteral("ann@example.org"));
        flow.lookUp();
        fake.discoveries.back()(c.settings);
        flow.setPassword(QStringLiteral("pw"));
        EXPECT_EQ(flow.hostsToConfirm(), c.toConfirm) << c.name;
        // Tried before any confirmation. With nothing to confirm it goes straight through;
        // otherwise it must send nothing, though address, servers and password are complete.
        flow.signIn();
        if (c.toConfirm.isEmpty()) {
            EXPECT_EQ(fake.signIns.size(), 1u) << c.name;
            continue;
        }
        EXPECT_FALSE(flow.canSignIn()) << c.name;
        EXPECT_TRUE(fake.signIns.empty()) << c.name;
        flow.confirmHosts();
        EXPECT_TRUE(flow.hostsToConfirm().isEmpty()) << c.name;
        flow.signIn();
        EXPECT_EQ(fake.signIns.size(), 1u) << c.name;
    }
}

// Confirmation belongs to an address and the hosts found for it, so changing either side is tried:
// first the address, then the hosts.
TEST(AccountSetupFlowTest, ConfirmationIsForgottenWithAnotherAddressAndNotNeededForTypedHosts)
{
    SetupServices fake;
    AccountSetupFlow flow({}, fake.services());
    flow.setEmail(QStringLiteral("ann@example.org"));
    flow.lookUp();
    fake.discoveries.back()(settingsFor("mx.example.org", "mx.example.org", "ann", DiscoveredSettings::Source::guess));
    flow.confirmHosts();
    EXPECT_TRUE(flow.hostsToConfirm().isEmpty());

    flow.back();
    flow.setEmail(QStringLiteral("bob@example.org"));
    // The found settings are still those of the first look-up and the domain is the same, yet the
    // new address alone brings the question back. The host serves both directions and appears
    // once.
    EXPECT_EQ(flow.hostsToConfirm(), QStringList{QStringLiteral("mx.example.org")});

    // A host the user typed in place of the found one is the user's own choice.
    flow.startManual(false);
    flow.setImapHost(QStringLiteral("imap.example.org"));
    flow.setSmtpHost(QStringLiteral("smtp.example.org"));
    EXPECT_TRUE(flow.hostsToConfirm().isEmpty());
}

// The title is fixed by the target alone, while the active guide can also come from the provider
// that discovery names.
TEST(AccountSetupFlowTest, TitleAndGuideFollowTheTargetAndTheProvider)
{
    SetupServices fake;
    EXPECT_EQ(
        AccountSetupFlow({.guide = Guide::icloud}, fake.services()).title(), QStringLiteral("Add iCloud Account"));
    EXPECT_EQ(AccountSetupFlow({.guide = Guide::gmail}, fake.services()).title(), QStringLiteral("Add Gmail Account"));
    EXPECT_EQ(AccountSetupFlow({}, fake.services()).title(), QStringLiteral("Add Mail Account"));

    AccountSetupFlow flow({.guide = Guide::icloud}, fake.services());
    EXPECT_EQ(flow.activeGuide(), Guide::icloud);
    flow.setEmail(QStringLiteral("ann@outlook.com"));
    flow.lookUp();
    fake.discoveries.back()(settingsFor("outlook.office365.com", "smtp.office365.com", "ann@outlook.com",
        DiscoveredSettings::Source::builtIn, KnownProvider::microsoft));
    // Microsoft has no guide of its own, and its accounts sign in through Microsoft instead.
    EXPECT_EQ(flow.activeGuide(), Guide::icloud);
    flow.setPassword(QStringLiteral("pw"));
    // A password is typed and built-in hosts need no confirmation, so what blocks the sign-in is
    // the provider.
    EXPECT_FALSE(flow.canSignIn());
}

TEST(AccountSetupTargetTest, CodingKeepsOnlyThePresentFields)
{
    // Compared byte for byte: compact JSON, with an absent field left out rather than written as
    // null.
    EXPECT_EQ(AccountSetupTarget{.guide = Guide::gmail}.encoded(), QByteArray(R"({"guide":"gmail"})"));
    EXPECT_EQ(AccountSetupTarget{.accountId = 42}.encoded(), QByteArray(R"({"accountId":42})"));
    EXPECT_EQ(AccountSetupTarget{}.encoded(), QByteArray("{}"));

    // This id is 2^53 + 1, the first whole number a double cannot hold. Passing through a double
    // on either side would give 9007199254740992 and fail the comparison.
    const AccountSetupTarget large{.guide = Guide::icloud, .accountId = 9007199254740993};
    EXPECT_EQ(AccountSetupTarget::decoded(large.encoded()), large);

    struct Case {
        const char* json;
        std::optional<AccountSetupTarget> target;
    };
    // Null counts as absent and unknown keys are ignored, but a known key with a wrong value
    // rejects the whole text. Guide names are case-sensitive. An id may be negative, but must be a
    // whole number that fits 64 bits, which 4.5 and 1e30 are not.
    const std::vector<Case> cases{
        {"{}", AccountSetupTarget{}},
        {R"({"guide":null,"accountId":null})", AccountSetupTarget{}},
        {R"({"guide":"icloud","extra":1})", AccountSetupTarget{.guide = Guide::icloud}},
        {R"({"accountId":-3})", AccountSetupTarget{.accountId = -3}},
        {R"({"guide":"other"})", std::nullopt},
        {R"({"guide":"ICLOUD"})", std::nullopt},
        {R"({"guide":1})", std::nullopt},
        {R"({"accountId":"42"})", std::nullopt},
        {R"({"accountId":4.5})", std::nullopt},
        {R"({"accountId":1e30})", std::nullopt},
        {"[]", std::nullopt},
        {"{", std::nullopt},
    };
    for (const Case& c : cases) {
        if (c.target) {
            EXPECT_EQ(AccountSetupTarget::decoded(c.json), *c.target) << c.json;
        } else {
            EXPECT_THROW(AccountSetupTarget::decoded(c.json), AccountSetupTarget::DecodingError) << c.json;
        }
    }
}

TEST(AccountSetupTargetTest, EqualTargetsHashEquallyAndDifferentOnesAreApart)
{
    const std::hash<AccountSetupTarget> hash;
    EXPECT_NE(
        (AccountSetupTarget{.guide = Guide::icloud}), (AccountSetupTarget{.guide = Guide::icloud, .accountId = 7}));
    // Only equal targets are required to hash alike. Different ones may collide, so their hashes
    // are not compared.
    EXPECT_EQ(hash({.guide = Guide::gmail, .accountId = 7}), hash({.guide = Guide::gmail, .accountId = 7}));
    // Six entries with the bare iCloud target twice leave five. An id of 0 stays apart from no id
    // at all.
    const std::unordered_set<AccountSetupTarget> targets{{}, {.accountId = 0}, {.guide = Guide::icloud},
        {.guide = Guide::gmail}, {.guide = Guide::icloud, .accountId = 7}, {.guide = Guide::icloud}};
    EXPECT_EQ(targets.size(), 5u);
}

}  // namespace
}  // namespace corvane
