/*
 * Checks how the accounts settings pane turns accounts and their stored problems into rows, add
 * entries, reconnect controls and messages. Nothing is drawn: each test builds plain values,
 * passes them to functions such as AccountsPane::rows or ReconnectControl::of, and compares what
 * comes back. The fixture first creates the application and installs the English translations,
 * which the literal English expectations depend on. Other texts are compared through qtTrId, so
 * those checks follow the wording in the catalogue.
 */
#include "App/Accounts/AccountsPane.h"
#include "App/Translations.h"
#include "QtEventLoop.h"

#include <QCoreApplication>
#include <QLocale>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace corvane {
namespace {

class AccountsPaneTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The order matters: the next statement
    // dereferences QCoreApplication::instance(), which is null until an application exists. Fixing
    // the locale to English keeps the literal texts below independent of the machine's language.
    static void SetUpTestSuite()
    {
        testing::ensureApplication();
        Translations::install(*QCoreApplication::instance(), QLocale(QLocale::English));
    }
};

AccountTree tree(std::int64_t id, AccountKind kind, const std::string& color = "teal")
{
    return AccountTree{.account
        = Account{.id = id, .kind = kind, .email = "user" + std::to_string(id) + "@example.org", .color = color},
        .mailboxes = {}};
}

// Compares tokens by name alone, so a match says which token was chosen and nothing about the
// colour values behind it.
bool sameToken(const ColorToken& lhs, const ColorToken& rhs)
{
    return lhs.name == rhs.name;
}

TEST_F(AccountsPaneTest, WithoutAccountsThereAreNoRowsAndStillAllFiveAddEntries)
{
    // A problem stored for account 1 must not produce a row by itself; rows come from the account
    // trees.
    EXPECT_TRUE(AccountsPane::rows({}, {{1, AccountProblem::passwordRejected}}).empty());

    const auto entries = AccountsPane::addAccountEntries();
    // Must be an ASSERT: the loop below indexes titles and targets by the size of entries, so a
    // sixth entry would read past the end of both vectors.
    ASSERT_EQ(entries.size(), 5u);
    const std::vector<QString> titles{qtTrId("sidebar.addGmail"), qtTrId("sidebar.addMicrosoft"),
        qtTrId("sidebar.addICloud"), qtTrId("sidebar.addOther"), qtTrId("sidebar.addGmailPassword")};
    // nullopt and AccountSetupTarget{} mean different things here: the first is an entry with no
    // setup window to open, the second opens the window without a guide.
    const std::vector<std::optional<AccountSetupTarget>> targets{std::nullopt, std::nullopt,
        AccountSetupTarget{.guide = AccountSetupTarget::Guide::icloud}, AccountSetupTarget{},
        AccountSetupTarget{.guide = AccountSetupTarget::Guide::gmail}};
    for (std::size_t index = 0; index < entries.size(); ++index) {
        EXPECT_EQ(entries[index].title, titles[index]) << index;
        EXPECT_EQ(entries[index].target, targets[index]) << index;
        // The first two sign in (SignInAction decides when they may); the others open the setup window.
        EXPECT_EQ(entries[index].signIn.has_value(), !targets[index].has_value()) << index;
    }
    EXPECT_EQ(entries[0].signIn, SignInAction::Provider::gmail);
    EXPECT_EQ(entries[1].signIn, SignInAction::Provider::microsoft);
    // A literal is needed to prove the catalogue is loaded. qtTrId returns the id itself when no
    // translation is found, so the title comparisons above would pass even without translations.
    EXPECT_EQ(entries[0].title, QStringLiteral("Sign In with Google…"));
}

TEST_F(AccountsPaneTest, StatusAndActionFollowTheKindAndTheStoredProblem)
{
    using Reconnect = ReconnectControl::Kind;
    // In these cases server editing is offered just for imap and icloud accounts without a
    // problem. Once a problem is stored, the reconnect control takes its place, asking for a
    // password for those two kinds and for a new authorization for gmail and graph.
    const struct {
        const char* name;
        AccountKind kind;
        std::optional<AccountProblem> problem;
        QString status;
        bool warning;
        bool editServer;
        std::optional<Reconnect> reconnect;
    } cases[]{
        {"imap ok", AccountKind::imap, std::nullopt, qtTrId("settings.accounts.status.ok"), false, true, std::nullopt},
        {"icloud ok", AccountKind::icloud, std::nullopt, qtTrId("settings.accounts.status.ok"), false, true,
            std::nullopt},
        {"imap password rejected", AccountKind::imap, AccountProblem::passwordRejected,
            qtTrId("settings.accounts.status.password"), true, false, Reconnect::password},
        {"icloud reauth", AccountKind::icloud, AccountProblem::reauthRequired,
            qtTrId("settings.accounts.status.reauth"), true, false, Reconnect::password},
        {"gmail ok", AccountKind::gmail, std::nullopt, qtTrId("settings.accounts.status.ok"), false, false,
            std::nullopt},
        {"graph ok", AccountKind::graph, std::nullopt, qtTrId("settings.accounts.status.ok"), false, false,
            std::nullopt},
        {"gmail reauth", AccountKind::gmail, AccountProblem::reauthRequired, qtTrId("settings.accounts.status.reauth"),
            true, false, Reconnect::reauthorize},
        {"graph admin consent", AccountKind::graph, AccountProblem::adminConsentRequired,
            qtTrId("settings.accounts.status.adminConsent"), true, false, Reconnect::reauthorize},
    };
    for (const auto& testCase : cases) {
        std::map<std::int64_t, AccountProblem> problems;
        // Without a problem, key 7 stays absent from the map, which is how a healthy account is
        // represented.
        if (testCase.problem) {
            problems[7] = *testCase.problem;
        }
        // Another account's problem is not this one's.
        problems[8] = AccountProblem::reauthRequired;
        const auto rows = AccountsPane::rows({tree(7, testCase.kind)}, problems);
        // Stops the test before front() is called on an empty vector, which would be undefined
        // behaviour.
        ASSERT_EQ(rows.size(), 1u) << testCase.name;
        const AccountsPane::Row& row = rows.front();
        EXPECT_EQ(row.status, testCase.status) << testCase.name;
        EXPECT_TRUE(sameToken(row.statusColor, testCase.warning ? CVColor::statusWarning : CVColor::textSecondary))
            << testCase.name;
        // The target must carry id 7 so that the window edits this account. The explicit
        // std::optional gives both branches of the conditional a common type.
        EXPECT_EQ(row.editServer,
            testCase.editServer ? std::optional(AccountSetupTarget{.guide = std::nullopt, .accountId = 7})
                                : std::nullopt)
            << testCase.name;
        // Has to stop the test on a mismatch, because the block below dereferences
        // testCase.reconnect after testing only row.reconnect.
        ASSERT_EQ(row.reconnect.has_value(), testCase.reconnect.has_value()) << testCase.name;
        if (row.reconnect) {
            // The pane's repair button is the account's reconnect control, not a rule of its own.
            EXPECT_EQ(row.reconnect->kind, *testCase.reconnect) << testCase.name;
            EXPECT_EQ(*row.reconnect, ReconnectControl::of(row.account)) << testCase.name;
        }
    }
}

TEST_F(AccountsPaneTest, ReconnectOpensThePasswordWindowOrTheUnavailableSignIn)
{
    // The expected controls are initialized by position, so their values must stay in the member
    // order of ReconnectControl. Password kinds carry a setup target with the account's id, while
    // reauthorize kinds carry none. The imap account without an id is the one case whose flag is
    // false.
    const struct {
        AccountKind kind;
        std::optional<std::int64_t> id;
        ReconnectControl expected;
    } cases[]{
        {AccountKind::imap, 7,
            {ReconnectControl::Kind::password, qtTrId("account.password.button"),
                AccountSetupTarget{.guide = std::nullopt, .accountId = 7}, true, QString()}},
        {AccountKind::icloud, 9,
            {ReconnectControl::Kind::password, qtTrId("account.password.button"),
                AccountSetupTarget{.guide = std::nullopt, .accountId = 9}, true, QString()}},
        // An account not yet saved must not open the window that adds a new one.
        {AccountKind::imap, std::nullopt,
            {ReconnectControl::Kind::password, qtTrId("account.password.button"), AccountSetupTarget{}, false,
                QString()}},
        {AccountKind::gmail, 7,
            {ReconnectControl::Kind::reauthorize, qtTrId("account.reauth.button"), std::nullopt, true, QString()}},
        {AccountKind::graph, 7,
            {ReconnectControl::Kind::reauthorize, qtTrId("account.reauth.button"), std::nullopt, true, QString()}},
    };
    for (const auto& testCase : cases) {
        const Account account{.id = testCase.id, .kind = testCase.kind, .email = "ann@example.org"};
        EXPECT_EQ(ReconnectControl::of(account), testCase.expected) << toString(testCase.kind);
    }
    EXPECT_EQ(qtTrId("account.reauth.button"), QStringLiteral("Sign In Again…"));
}

TEST_F(AccountsPaneTest, BannerMessageNamesTheAddressForEachProblem)
{
    // The display name is set as well, so a message that used "Ann" instead of the address would
    // fail.
    const Account account{.id = 7, .kind = AccountKind::imap, .email = "ann@example.org", .displayName = "Ann"};
    const struct {
        AccountProblem problem;
        QString expected;
    } cases[]{
        {AccountProblem::reauthRequired, QStringLiteral("Sign in again to keep ann@example.org syncing.")},
        {AccountProblem::adminConsentRequired,
            QStringLiteral("An administrator must approve Corvane before ann@example.org can sync.")},
        {AccountProblem::passwordRejected, QStringLiteral("The server refused the password for ann@example.org.")},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(reauthBannerMessage(account, testCase.problem), testCase.expected);
    }
}

TEST_F(AccountsPaneTest, RowsKeepTheTreesOrderAndShowTheStoredColourOrTheAccent)
{
    // The ids 3, 1, 2 are deliberately unsorted: sorting by id would put 1 first and fail the
    // checks below. The colours cover a stored name, "Teal" with a capital letter, and an empty
    // string; the last two must both give the accent.
    const auto rows = AccountsPane::rows(
        {tree(3, AccountKind::imap, "graphite"), tree(1, AccountKind::imap, "Teal"), tree(2, AccountKind::gmail, "")},
        {});
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].account.id, 3);
    EXPECT_EQ(rows[1].account.id, 1);
    EXPECT_TRUE(sameToken(rows[0].dot, CVColor::accountGraphite));
    EXPECT_TRUE(sameToken(rows[1].dot, CVColor::accentDefault));
    EXPECT_TRUE(sameToken(rows[2].dot, CVColor::accentDefault));
    // Calls the colour lookup directly, without building a row, to cover one more stored name.
    EXPECT_TRUE(sameToken(AccountsPane::accountDot("indigo"), CVColor::accountIndigo));
}

TEST_F(AccountsPaneTest, ConfirmationTitleNamesThePendingAddress)
{
    EXPECT_EQ(AccountsPane::confirmationTitle(Account{.email = "anna@example.org"}),
        QStringLiteral("Remove the account anna@example.org?"));
    // With no account pending, the address is replaced by nothing and the rest of the sentence
    // stays, so the title can still be requested when there is nothing to remove.
    EXPECT_EQ(AccountsPane::confirmationTitle(std::nullopt), QStringLiteral("Remove the account ?"));
}

}  // namespace
}  // namespace corvane
