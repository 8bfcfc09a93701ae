// The sign-in controls of every window: when the Gmail and Microsoft entries are enabled, what
// their alerts show, and the administrator-consent link.
#include "AccountSetupFakes.h"
#include "Accounts/AddAccountError.h"
#include "App/MailService.h"
#include "Auth/MicrosoftErrors.h"
#include "FakeAuthorizationServer.h"
#include "Ingestion/Ingestion.h"
#include "Platform/CancellationError.h"
#include "QtEventLoop.h"
#include "Screenshot.h"
#include "StartedModel.h"
#include "Views/Accounts/AccountSetupView.h"
#include "Views/Accounts/AccountViews.h"
#include "Views/Accounts/ReauthBanner.h"
#include "Views/Accounts/ReconnectButton.h"
#include "Views/Accounts/SignInButton.h"
#include "Views/MainWindow.h"
#include "Views/SidebarView.h"

#include <QAbstractButton>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace corvane::testing {
namespace {

// Shared by the configured provider, the fake authorization server and the expected consent link,
// which must all carry the same id.
constexpr const char* microsoftClientId = "4FD3A3F1-1111-4000-8000-00000000C1D0";

// A test calls start to choose which providers have a client, then takes controls from real
// windows, or the account setup hint alone, and checks or triggers them. Account setup gets its
// discovery from the fake services but signs in through the model's context, so its button shares
// the sign-in state of the other windows. The browser callback given to start decides whether a
// sign-in hangs or gets an answer.
class SignInControlsTest : public StartedModel {
protected:
    // A provider whose flag is false keeps its default options, with no client set here.
    void start(bool google, bool microsoft, WebAuthenticationSession::OpenURL browser = {})
    {
        Options options;
        // A data folder of its own for each model a test starts.
        options.dataFolder = "Corvane-" + std::to_string(++models);
        if (google) {
            options.signIn.google.oauth = OAuthProvider::google("test.apps.googleusercontent.com");
        }
        if (microsoft) {
            // A fake server, when the test has made one, supplies the provider; it must therefore
            // be created before start.
            options.signIn.microsoft.oauth
                = authorization ? authorization->microsoft() : OAuthProvider::microsoft(microsoftClientId);
        }
        options.openBrowser = std::move(browser);
        startModel(std::move(options));
    }

    // Destroys the windows before the model they use. The first test also calls this after each
    // combination, so it has to stand being run more than once, including with no window open.
    void TearDown() override
    {
        window.reset();
        setupView.reset();
        StartedModel::TearDown();
    }

    // The Microsoft hint of account setup, shown for an address discovery recognised as Microsoft's.
    SignInButton* microsoftHint()
    {
        setupView = std::make_unique<AccountSetupView>(
            AccountSetupTarget{}, fake.services(), PasswordGuide::OpenURL(), &model->context());
        setupView->flow().setEmail(QStringLiteral("ann@outlook.com"));
        // Starts a discovery that stays open until its callback is called, so the test can answer
        // it by hand as a Microsoft address.
        setupView->flow().lookUp();
        EXPECT_EQ(fake.discoveries.size(), 1u);
        // Takes the first recorded discovery, so the fake services must be fresh whenever this
        // method runs.
        fake.discoveries.at(0)(settingsFor("outlook.office365.com", "smtp.office365.com", "ann@outlook.com",
            DiscoveredSettings::Source::autoconfig, KnownProvider::microsoft));
        // The window has to be shown before the check below, since a widget counts as visible only
        // when its ancestors are visible too.
        setupView->show();
        processPendingEvents();
        auto* hint = setupView->findChild<QWidget*>(QStringLiteral("microsoftHintPanel"));
        EXPECT_TRUE(hint && hint->isVisible());
        // Null when the panel or its button is missing; callers check before they use it.
        return hint ? hint->findChild<SignInButton*>() : nullptr;
    }

    // Every Gmail and Microsoft control of the windows, by name: the sidebar's menu and its
    // placeholder, the settings pane's entries, the banners of a Gmail and a Microsoft account
    // with a problem, and the Microsoft hint of account setup.
    std::vector<std::pair<std::string, QObject*>> controls()
    {
        window = std::make_unique<MainWindow>(*model);
        window->show();
        settle();
        std::vector<std::pair<std::string, QObject*>> found;
        // Buttons are told apart by position: Gmail first, Microsoft second. The menu and the
        // settings pane are read the same way.
        const auto panelButtons = window->sidebar()->findChild<AddAccountPanel*>()->findChildren<QPushButton*>();
        found.emplace_back("placeholder gmail", panelButtons.at(0));
        found.emplace_back("placeholder microsoft", panelButtons.at(1));
        const auto entries = window->sidebar()->addAccountButton()->menu()->actions();
        found.emplace_back("menu gmail", entries.at(0));
        found.emplace_back("menu microsoft", entries.at(1));
        // Owned by the window and deleted with it. It is not shown, which does not matter for the
        // enabled state or the tooltip.
        auto* pane = new AccountsSettingsView(*model, {}, window.get());
        const auto paneButtons = pane->findChild<AddAccountPanel*>()->findChildren<QPushButton*>();
        found.emplace_back("pane gmail", paneButtons.at(0));
        found.emplace_back("pane microsoft", paneButtons.at(1));

        // The accounts are added after the placeholder's buttons have been collected. Those
        // pointers are still used afterwards, so the panel must survive the arrival of accounts.
        Ingestion(*store).setProblem(
            AccountProblem::reauthRequired, addAccount("anna@example.org", AccountKind::gmail));
        Ingestion(*store).setProblem(
            AccountProblem::adminConsentRequired, addAccount("bo@example.org", AccountKind::graph));
        // The banners appear some time after the problems are stored, so this keeps settling until
        // both are there.
        EXPECT_TRUE(processEventsUntil([&] {
            settle();
            return window->sidebar()->findChildren<ReauthBanner*>().size() == 2;
        }));
        for (ReauthBanner* banner : window->sidebar()->findChildren<ReauthBanner*>()) {
            // The name ends in the account kind. The first test searches names for gmail and takes
            // the rest as Microsoft, so a new control needs a name that fits.
            found.emplace_back("banner " + std::string(toString(banner->account().kind)), banner->button());
        }
        // Comes last in the list and may be null, which the first test checks for each control.
        found.emplace_back("setup hint microsoft", microsoftHint());
        return found;
    }

    // Menu entries are actions and the others are widgets, with no common base that has isEnabled.
    // A control that is neither would end in a null pointer here.
    static bool enabled(QObject* control)
    {
        if (auto* action = qobject_cast<QAction*>(control)) {
            return action->isEnabled();
        }
        return qobject_cast<QWidget*>(control)->isEnabled();
    }
    static QString toolTip(QObject* control)
    {
        if (auto* action = qobject_cast<QAction*>(control)) {
            // An action without a tooltip of its own returns its text instead, so a tooltip equal
            // to the text is treated as none.
            return action->toolTip() == action->text() ? QString() : action->toolTip();
        }
        return qobject_cast<QWidget*>(control)->toolTip();
    }

    // Numbers the data folders: the four combinations of the first test use Corvane-1 to
    // Corvane-4, so accounts from one do not show up in the next.
    int models = 0;
    SetupServices fake;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<AccountSetupView> setupView;
    // Null unless a test creates it. It outlives TearDown, so a browser callback can reach it for
    // as long as the model runs.
    std::unique_ptr<FakeAuthorizationServer> authorization;
};

TEST_F(SignInControlsTest, EachGmailAndMicrosoftControlIsEnabledExactlyWhenItsProviderHasAClient)
{
    for (const bool google : {false, true}) {
        for (const bool microsoft : {false, true}) {
            SCOPED_TRACE(
                std::string("google ") + (google ? "on" : "off") + ", microsoft " + (microsoft ? "on" : "off"));
            // Clears the recorded discoveries; otherwise microsoftHint would find more than one
            // from the second round on and answer an old one.
            fake = SetupServices();
            start(google, microsoft);
            for (const auto& [name, control] : controls()) {
                ASSERT_NE(control, nullptr) << name;
                const bool gmailControl = name.find("gmail") != std::string::npos;
                const bool configured = gmailControl ? google : microsoft;
                EXPECT_EQ(enabled(control), configured) << name;
                // A disabled control has to say why, and an enabled one must not carry the
                // explanation.
                EXPECT_EQ(toolTip(control), configured ? QString() : qtTrId("account.error.notConfigured")) << name;
            }
            // Ends this round's windows and model, so the next round starts from nothing. The
            // framework calls it once more after the test.
            TearDown();
        }
    }
}

TEST_F(SignInControlsTest, WhileOneSignInWaitsForTheBrowserEverySignInControlIsDisabled)
{
    std::vector<std::string> opened;
    // The address is recorded but not visited, so no answer arrives and the sign-in stays pending
    // for the checks below.
    start(true, true, [&](const std::string& url) { opened.push_back(url); });
    auto list = controls();
    // Index 2 is the sidebar's Gmail menu entry, after the two placeholder buttons; changing the
    // order in controls changes what is triggered here.
    qobject_cast<QAction*>(list.at(2).second)->trigger();
    ASSERT_TRUE(processEventsUntil([&] { return opened.size() == 1; }));
    EXPECT_TRUE(model->context().mail()->isAddingAccount());
    // One Gmail sign-in disables the Microsoft controls as well. Their tooltips stay empty,
    // because both providers are configured and the state is temporary.
    for (const auto& [name, control] : list) {
        EXPECT_FALSE(enabled(control)) << name;
        EXPECT_EQ(toolTip(control), QString()) << name;
    }
    // Quitting stops the sign-in: nothing stored, nothing shown, and the flag back down.
    model->context().mail()->shutdown();
    // The flag may drop only after the cancelled sign-in has unwound through the event loop, so
    // this waits instead of checking at once.
    ASSERT_TRUE(processEventsUntil([&] { return !model->context().mail()->isAddingAccount(); }));
    EXPECT_EQ(window->findChild<QMessageBox*>(), nullptr);
    // The address ends in .com; the account that controls added ends in .org and would not be
    // found by mistake.
    EXPECT_EQ(Ingestion(*store).account(AccountKind::gmail, "anna@example.com"), std::nullopt);
}

TEST_F(SignInControlsTest, TheErrorAlertShowsTheTextOfEachFailureAndNothingForACancel)
{
    // A cancel gives no text at all, not an empty one, which is how it is told apart from a
    // failure that needs an alert.
    EXPECT_EQ(SignInAction::failureText(std::make_exception_ptr(CancellationError())), std::nullopt);
    EXPECT_EQ(SignInAction::failureText(std::make_exception_ptr(AddAccountError::notConfigured())),
        qtTrId("account.error.notConfigured"));
    EXPECT_EQ(SignInAction::failureText(std::make_exception_ptr(AddAccountError::failed())),
        qtTrId("account.error.signInFailed"));
    EXPECT_EQ(SignInAction::failureText(std::make_exception_ptr(AddAccountError::adminConsentRequired())),
        qtTrId("account.error.adminConsent"));
    // The first address is the account being reconnected, the second the one that was used: bo
    // signed in where anna was expected, and the text asks for anna.
    EXPECT_EQ(SignInAction::failureText(
                  std::make_exception_ptr(AddAccountError::differentAccount("anna@example.com", "bo@example.com"))),
        QStringLiteral("You signed in as bo@example.com, but this account is anna@example.com. Sign in with "
                       "anna@example.com."));
}

// A Microsoft sign-in that needs the organisation's consent opens the consent alert, whose button
// puts the tenant-wide consent link on the clipboard.
TEST_F(SignInControlsTest, AdminConsentOpensItsAlertWhichCopiesTheConsentLink)
{
    // Must come before start, which takes the Microsoft provider from this server when it exists.
    authorization = std::make_unique<FakeAuthorizationServer>(microsoftClientId);
    authorization->answerError("consent_required", "AADSTS65001: The user or administrator has not consented.");
    // The callback plays the browser: it follows the address to the fake server, which answers
    // with the prepared error.
    start(false, true, [this](const std::string& url) { authorization->browse(url); });
    SignInButton* button = microsoftHint();
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());
    saveShot(*setupView, "microsoft-hint");

    // Puts a known text on the clipboard, so a link left there earlier cannot make the check below
    // pass.
    QGuiApplication::clipboard()->setText(QStringLiteral("earlier"));
    button->click();
    // The click returns before the server's answer has been handled, so the alert has to be waited
    // for.
    ASSERT_TRUE(processEventsUntil([&] { return button->alerts().adminConsentAlert() != nullptr; }));
    QMessageBox* alert = button->alerts().adminConsentAlert();
    // Missing consent has its own alert; the general error alert must not open beside it.
    EXPECT_EQ(button->alerts().errorAlert(), nullptr);
    EXPECT_EQ(alert->text(), qtTrId("account.adminConsent.message"));
    EXPECT_EQ(alert->windowTitle(), qtTrId("account.adminConsent.title"));
    ASSERT_EQ(alert->buttons().size(), 2);
    saveShot(*alert, "admin-consent-alert");
    auto* copy = alert->findChild<QPushButton*>(QStringLiteral("copyLink"));
    ASSERT_NE(copy, nullptr);
    copy->click();
    // The link names organizations instead of a single tenant, and carries the client id the model
    // was started with.
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
        QStringLiteral("https://login.microsoftonline.com/organizations/adminconsent?client_id=%1"
                       "&redirect_uri=http://127.0.0.1/oauth2redirect")
            .arg(QString::fromLatin1(microsoftClientId))
            .toStdString());
    // Copying also closes the alert. The action must then have dropped its consent state and the
    // model must be free for another sign-in.
    ASSERT_TRUE(processEventsUntil([&] { return button->alerts().adminConsentAlert() == nullptr; }));
    EXPECT_FALSE(button->action().adminConsent());
    EXPECT_FALSE(model->context().mail()->isAddingAccount());
}

TEST_F(SignInControlsTest, WithoutAMicrosoftClientThereIsNoConsentLinkToCopy)
{
    // Google alone is configured. The link is built around the Microsoft client id, so without one
    // the result is nullopt and not a link with a gap.
    start(true, false);
    SignInAction action(model->context(), SignInAction::Provider::microsoft, std::nullopt);
    EXPECT_EQ(action.adminConsentLink(), std::nullopt);
}

TEST_F(SignInControlsTest, AddAccountMenuScreenshot)
{
    start(true, true);
    window = std::make_unique<MainWindow>(*model);
    window->resize(900, 600);
    window->show();
    settle();
    QMenu* menu = window->sidebar()->addAccountButton()->menu();
    // popup returns at once, unlike exec, so the test can go on to wait for the menu and take its
    // picture.
    menu->popup(window->sidebar()->addAccountButton()->mapToGlobal(QPoint(0, 0)));
    ASSERT_TRUE(processEventsUntil([&] { return menu->isVisible(); }));
    saveShot(*menu, "add-account-menu");
    menu->close();
}

}  // namespace
}  // namespace corvane::testing
