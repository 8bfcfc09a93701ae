// The accounts pane, the add-account entries and the settings command over a started model.
#include "App/AppModel.h"
#include "Database/Connection.h"
#include "FakeEngine.h"
#include "Ingestion/Ingestion.h"
#include "QtEventLoop.h"
#include "StartedModel.h"
#include "Storage/AccountStore.h"
#include "Views/Accounts/AccountViews.h"
#include "Views/Accounts/ReauthBanner.h"
#include "Views/Accounts/ReconnectButton.h"
#include "Views/DesignTokens.h"
#include "Views/MainWindow.h"
#include "Views/SettingsView.h"
#include "Views/SidebarView.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane::testing {
namespace {

// Tests act on the stored data and then wait for the view to follow, as the pane and the sidebar
// take their rows from the running model. Setup requests are collected rather than opening
// windows, and mail traffic ends in fake engines.
class AccountsSettingsViewTest : public StartedModel {
protected:
    void SetUp() override
    {
        // Each request gets an engine of its own, so accounts share no scripted state.
        startModel({.buildEngine = [](const ProviderEngines::Request&) { return std::make_shared<FakeEngine>(); }});
    }

    void TearDown() override
    {
        // The pane was built on the model, so it has to be gone before the base class tears that
        // down.
        view.reset();
        StartedModel::TearDown();
    }

    // Needs a started model, since it writes through the store. The returned account carries the
    // id that the row lookups depend on.
    Account addAccount(const std::string& email, AccountKind kind)
    {
        const Account account = AccountStore(*store).save(
            Account{.kind = kind, .email = email, .color = "teal", .createdAt = clock->now()});
        // Stored under the key made from kind and address, the same one the removal tests read to
        // see whether the password is still there.
        keychain.set("hemligt", IMAPAccounts::passwordKey(kind, email));
        return account;
    }

    // Replaces an earlier pane, which invalidates widget pointers taken from it.
    AccountsSettingsView& showPane()
    {
        view = std::make_unique<AccountsSettingsView>(
            *model, [this](const AccountSetupTarget& target) { opened.push_back(target); });
        view->show();
        settle();
        return *view;
    }

    // Looks the row up by its object name, so account 3 is "account-3", and gives null once the
    // row has left. Call it again after a change instead of keeping the pointer, as the rows may
    // have been rebuilt.
    QWidget* row(const Account& account) const
    {
        return view->findChild<QWidget*>(QStringLiteral("account-%1").arg(*account.id));
    }

    // Passes a missing row on as null, which lets a wait poll it while rows come and go.
    QPushButton* button(const Account& account, const char* name) const
    {
        QWidget* line = row(account);
        return line ? line->findChild<QPushButton*>(QString::fromLatin1(name)) : nullptr;
    }

    // Counts in the database itself, so it tells what is stored even when the pane has not caught
    // up. COUNT(*) yields one row even for an empty table, so the step needs no check.
    std::int64_t accountCount()
    {
        return store->database()->reader().read([](Connection& db) {
            Statement statement = db.prepare("SELECT COUNT(*) FROM account");
            statement.step();
            return statement.columnInt64(0);
        });
    }

    // Presses a button of the open confirmation.
    void answerConfirmation(const char* name)
    {
        // The checks leave only this helper: without an open box the failure is recorded, but the
        // test goes on. The buttons are found by object name and so do not depend on the language.
        QMessageBox* box = view->confirmation();
        ASSERT_NE(box, nullptr);
        auto* choice = box->findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_NE(choice, nullptr);
        choice->click();
    }

    // Uses the mail service's own service name over the fixture's secrets, so it reads and writes
    // the entries that a removal deletes.
    const KeychainStore keychain{MailService::keychainService, secrets};
    std::unique_ptr<AccountsSettingsView> view;
    // Targets in the order they were asked for, from the pane or from a sidebar that a test has
    // wired to it.
    std::vector<AccountSetupTarget> opened;
};

// The second account is there to show that only the chosen row leaves.
TEST_F(AccountsSettingsViewTest, ConfirmingARemovalClosesTheDialogAtOnceAndTheRowGoesWithTheRows)
{
    const Account anna = addAccount("anna@example.org", AccountKind::imap);
    const Account bo = addAccount("bo@example.org", AccountKind::imap);
    showPane();
    ASSERT_NE(row(anna), nullptr);
    EXPECT_EQ(row(anna)->findChild<QLabel*>(QStringLiteral("status"))->text(), QStringLiteral("Connected"));

    // The edit button opens the setup window on this account's settings.
    button(anna, "action")->click();
    EXPECT_EQ(opened, (std::vector<AccountSetupTarget>{{.guide = std::nullopt, .accountId = anna.id}}));

    button(anna, "remove")->click();
    ASSERT_NE(view->confirmation(), nullptr);
    // The whole question is the alert's text; its title bar holds only the application's name.
    EXPECT_EQ(view->confirmation()->text(), QStringLiteral("Remove the account anna@example.org?"));
    EXPECT_EQ(view->confirmation()->windowTitle(), QGuiApplication::applicationDisplayName());
    EXPECT_EQ(view->pendingRemoval(), anna);

    // No events are processed between the answer and the next two checks, so they show that the
    // dialog and the pending removal are gone without waiting for the database.
    answerConfirmation("confirm");
    EXPECT_EQ(view->confirmation(), nullptr);
    EXPECT_EQ(view->pendingRemoval(), std::nullopt);

    // The removal itself finishes later. The row is looked up anew on each pass, because a kept
    // pointer would dangle once it is deleted.
    ASSERT_TRUE(processEventsUntil([&] {
        settle();
        return row(anna) == nullptr;
    }));
    EXPECT_EQ(accountCount(), 1);
    EXPECT_NE(row(bo), nullptr);
    // The rows go before the password, so the row can leave first.
    EXPECT_TRUE(processEventsUntil(
        [&] { return keychain.string(IMAPAccounts::passwordKey(anna.kind, anna.email)) == std::nullopt; }));
    EXPECT_EQ(view->findChild<QMessageBox*>(QStringLiteral("removeFailed")), nullptr);
}

TEST_F(AccountsSettingsViewTest, AStoredProblemChangesTheRowWhileThePaneIsShown)
{
    const Account anna = addAccount("anna@example.org", AccountKind::imap);
    showPane();
    EXPECT_EQ(button(anna, "action")->text(), qtTrId("settings.accounts.editServer"));

    // Written to the store behind the pane's back, so the row can change only if the pane follows
    // stored changes.
    Ingestion(*store).setProblem(AccountProblem::passwordRejected, *anna.id);
    // The null check comes first since the row may be missing for a moment while the rows are
    // replaced.
    ASSERT_TRUE(processEventsUntil([&] {
        settle();
        return button(anna, "action") && button(anna, "action")->text() == qtTrId("account.password.button");
    }));
    // Fetched only after the wait, when the row that shows the problem is in place.
    auto* status = row(anna)->findChild<QLabel*>(QStringLiteral("status"));
    EXPECT_EQ(status->text(), QStringLiteral("The server refused the password."));
    EXPECT_EQ(status->palette().color(QPalette::WindowText), DesignTokens::color(CVColor::statusWarning));
    button(anna, "action")->click();
    // The button's text has changed but its target has not: the setup window for this account,
    // with no guide.
    EXPECT_EQ(opened, (std::vector<AccountSetupTarget>{{.guide = std::nullopt, .accountId = anna.id}}));

    Ingestion(*store).setProblem(std::nullopt, *anna.id);
    ASSERT_TRUE(processEventsUntil([&] {
        settle();
        return button(anna, "action") && button(anna, "action")->text() == qtTrId("settings.accounts.editServer");
    }));
}

TEST_F(AccountsSettingsViewTest, ARemovalTheDatabaseRefusesIsShownAndCancellingRemovesNothing)
{
    const Account anna = addAccount("anna@example.org", AccountKind::imap);
    // The trigger aborts each delete from the account table, so the removal fails in the database
    // while reads and other writes still work.
    store->database()->writer().write([](Connection& db) {
        db.execute("CREATE TRIGGER keep_accounts BEFORE DELETE ON account BEGIN SELECT RAISE(ABORT, 'kept'); END");
    });
    showPane();

    button(anna, "remove")->click();
    answerConfirmation("cancel");
    EXPECT_EQ(view->pendingRemoval(), std::nullopt);
    EXPECT_EQ(view->confirmation(), nullptr);

    button(anna, "remove")->click();
    answerConfirmation("confirm");
    QMessageBox* failure = nullptr;
    // The predicate also stores the box it finds, which the checks below then use.
    ASSERT_TRUE(processEventsUntil([&] {
        failure = view->findChild<QMessageBox*>(QStringLiteral("removeFailed"));
        return failure != nullptr;
    }));
    EXPECT_TRUE(failure->text().contains(QStringLiteral("anna@example.org")));
    EXPECT_EQ(failure->windowTitle(), QGuiApplication::applicationDisplayName());
    // Gives a late update the chance to take the row away before its presence is checked.
    settle();
    EXPECT_NE(row(anna), nullptr);
    EXPECT_EQ(accountCount(), 1);
    // The password goes only after the rows, so a refused delete has to leave it in the keychain.
    EXPECT_EQ(keychain.string(IMAPAccounts::passwordKey(anna.kind, anna.email)), "hemligt");
}

// The same five entries appear in two places. With no account they form a panel in the sidebar;
// once one exists the panel hides and the button's menu offers them.
TEST_F(AccountsSettingsViewTest, SidebarOffersTheEntriesInItsMenuAndWithoutAccountsAsAPanel)
{
    MainWindow window(*model);
    window.sidebar()->setOpenAccountSetup([this](const AccountSetupTarget& target) { opened.push_back(target); });
    window.show();
    settle();

    auto* panel = window.sidebar()->findChild<AddAccountPanel*>();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    const auto buttons = panel->findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 5);
    // The first two entries cannot be used with this model's services; the entry at index 2 opens
    // the iCloud guide.
    EXPECT_FALSE(buttons[0]->isEnabled());
    EXPECT_FALSE(buttons[1]->isEnabled());
    buttons[2]->click();
    EXPECT_EQ(opened, (std::vector<AccountSetupTarget>{{.guide = AccountSetupTarget::Guide::icloud}}));

    addAccount("anna@example.org", AccountKind::imap);
    ASSERT_TRUE(processEventsUntil([&] {
        settle();
        return !panel->isVisible();
    }));
    QMenu* menu = window.sidebar()->addAccountButton()->menu();
    ASSERT_NE(menu, nullptr);
    const auto entries = menu->actions();
    ASSERT_EQ(entries.size(), 5);
    entries[3]->trigger();
    // The entry at index 3 asks for the plain setup: a default target with neither guide nor
    // account.
    EXPECT_EQ(opened.back(), AccountSetupTarget{});
}

TEST_F(AccountsSettingsViewTest, SidebarBannerOpensThePasswordWindowOfItsAccount)
{
    MainWindow window(*model);
    window.sidebar()->setOpenAccountSetup([this](const AccountSetupTarget& target) { opened.push_back(target); });
    window.resize(900, 600);
    window.show();
    const Account anna = addAccount("anna@example.org", AccountKind::imap);
    const Account bo = addAccount("bo@example.org", AccountKind::imap);
    const Account cleo = addAccount("cleo@example.org", AccountKind::gmail);
    Ingestion(*store).setProblem(AccountProblem::passwordRejected, *bo.id);
    Ingestion(*store).setProblem(AccountProblem::reauthRequired, *cleo.id);
    // Skips banners that are hidden but still in the widget tree. isHidden reports the banner's
    // own state, so a parent that is not on screen does not matter.
    const auto bannerOf = [&](const Account& account) -> ReauthBanner* {
        for (ReauthBanner* banner : window.sidebar()->findChildren<ReauthBanner*>()) {
            if (banner->account().id == account.id && !banner->isHidden()) {
                return banner;
            }
        }
        return nullptr;
    };
    ASSERT_TRUE(processEventsUntil([&] {
        settle();
        return bannerOf(bo) && bannerOf(cleo);
    }));
    // Checked after the other two banners have appeared, so its absence is not merely a matter of
    // being early.
    EXPECT_EQ(bannerOf(anna), nullptr);

    ReauthBanner* rejected = bannerOf(bo);
    EXPECT_EQ(rejected->message()->text(), QStringLiteral("The server refused the password for bo@example.org."));
    ASSERT_TRUE(rejected->button()->isEnabled());
    EXPECT_EQ(rejected->button()->text(), qtTrId("account.password.button"));
    // The banner is laid out on its row with the room its text and button need.
    EXPECT_GE(rejected->height(), rejected->button()->sizeHint().height() + rejected->message()->height());
    rejected->button()->click();
    EXPECT_EQ(opened, (std::vector<AccountSetupTarget>{{.guide = std::nullopt, .accountId = bo.id}}));

    ReauthBanner* signIn = bannerOf(cleo);
    EXPECT_EQ(signIn->button()->text(), qtTrId("account.reauth.button"));
    EXPECT_FALSE(signIn->button()->isEnabled());
    EXPECT_EQ(signIn->button()->toolTip(), qtTrId("account.error.notConfigured"));
    // A real mouse event, to show that a disabled button lets nothing through: the list still
    // holds just the request for the other account.
    QTest::mouseClick(signIn->button(), Qt::LeftButton);
    EXPECT_EQ(opened.size(), 1u);

    // The problem cleared: its banner goes with its row.
    Ingestion(*store).setProblem(std::nullopt, *bo.id);
    ASSERT_TRUE(processEventsUntil([&] {
        settle();
        return bannerOf(bo) == nullptr;
    }));
    // Clearing one account's problem must leave the other account's banner standing.
    EXPECT_NE(bannerOf(cleo), nullptr);
}

// This model's services have no OAuth client: the sign-in says why it cannot start.
TEST_F(AccountsSettingsViewTest, PaneShowsTheDisabledSignInForAGmailProblem)
{
    const Account cleo = addAccount("cleo@example.org", AccountKind::gmail);
    Ingestion(*store).setProblem(AccountProblem::adminConsentRequired, *cleo.id);
    showPane();
    ASSERT_TRUE(processEventsUntil([&] {
        settle();
        return button(cleo, "action") != nullptr;
    }));
    // The cast shows that for this account the "action" button is the reconnect kind, found under
    // the same name as the edit button of an IMAP row.
    auto* reconnect = qobject_cast<ReconnectButton*>(button(cleo, "action"));
    ASSERT_NE(reconnect, nullptr);
    EXPECT_EQ(reconnect->text(), qtTrId("account.reauth.button"));
    EXPECT_FALSE(reconnect->isEnabled());
    EXPECT_EQ(reconnect->toolTip(), qtTrId("account.error.notConfigured"));
}

}  // namespace
}  // namespace corvane::testing
