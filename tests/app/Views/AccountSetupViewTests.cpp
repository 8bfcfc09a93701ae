/*
 * Drives the account setup window and the password guides by typing and clicking, against fake
 * services that record each request and leave it open. A test answers a recorded lookup, sign-in
 * or certificate query by calling its stored callback, so the state between request and answer can
 * be checked too. The order matters: the lookup's answer opens the password step, and only from
 * there can a sign-in be started and then completed. Views come either through a window registry,
 * whose builder the test supplies, or straight from a constructor.
 */
#include "AccountSetupFakes.h"
#include "Screenshot.h"
#include "Views/Accounts/AccountSetupView.h"
#include "Views/Accounts/PasswordGuide.h"
#include "Views/WindowRegistry.h"
#include "WidgetLookup.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::settingsFor;
using testing::SetupServices;
using Guide = AccountSetupTarget::Guide;
using testing::child;
using testing::shown;

// The ASSERT leaves only this helper, so a null grab is recorded as a failure while the calling
// test carries on.
void saveShot(QWidget& window, const char* name)
{
    QCoreApplication::processEvents();
    window.adjustSize();
    const QImage shot = window.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(testing::screenshotPath(QString::fromLatin1(name))));
}

// A window is found again by its whole target, not by its guide alone: iCloud without an account
// and iCloud with account 7 are two windows, so three requests call the builder twice.
TEST(AccountSetupViewTest, OneWindowPerTargetRaisedWhenAskedAgain)
{
    SetupServices fake;
    std::vector<AccountSetupTarget> built;
    WindowRegistry registry({}, [&](const AccountSetupTarget& target) -> QWidget* {
        built.push_back(target);
        return new AccountSetupView(target, fake.services());
    });

    QWidget* icloud = registry.openAccountSetup({.guide = Guide::icloud});
    ASSERT_NE(icloud->findChild<AccountSetupView*>(), nullptr);
    EXPECT_EQ(child<QLabel>(*icloud, "title")->text(), QStringLiteral("Add iCloud Account"));
    // Hidden first, because getting the same pointer back would not show that the window is also
    // brought up again.
    icloud->hide();
    EXPECT_EQ(registry.openAccountSetup({.guide = Guide::icloud}), icloud);
    EXPECT_TRUE(icloud->isVisible());
    QWidget* reenter = registry.openAccountSetup({.guide = Guide::icloud, .accountId = 7});
    EXPECT_NE(reenter, icloud);
    EXPECT_EQ(built.size(), 2u);
    // Both windows exist by now, yet only the one opened for an account has asked for stored
    // settings.
    EXPECT_EQ(fake.storedRequests, std::vector<std::int64_t>{7});

    // Cancel closes the window; asking again builds a new one.
    auto* cancel
        = icloud->findChild<QWidget*>(QStringLiteral("addressStep"))->findChild<QPushButton*>(QStringLiteral("cancel"));
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton);
    // Qt runs deletions posted with deleteLater only from a suitable event loop or when asked for
    // by type, as here; without this the closed window could still be alive at the next request.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The new pointer is not compared with the old one, since the allocator may hand out the same
    // address again; the builder's count going from 2 to 3 is the proof.
    EXPECT_NE(registry.openAccountSetup({.guide = Guide::icloud}), nullptr);
    EXPECT_EQ(built.size(), 3u);
}

TEST(AccountSetupViewTest, AddressStepLooksUpAndShowsTheFoundServersWithTheGuide)
{
    SetupServices fake;
    WindowRegistry registry({},
        [&](const AccountSetupTarget& target) -> QWidget* { return new AccountSetupView(target, fake.services()); });
    QWidget* window = registry.openAccountSetup({});
    auto* view = window->findChild<AccountSetupView*>();
    ASSERT_NE(view, nullptr);

    auto* continueButton = child<QPushButton>(*view, "continue");
    EXPECT_FALSE(continueButton->isEnabled());
    QTest::keyClicks(child<QLineEdit>(*view, "name"), QStringLiteral("Ann Andersson"));
    QTest::keyClicks(child<QLineEdit>(*view, "email"), QStringLiteral("ann@gmail.com"));
    EXPECT_TRUE(continueButton->isEnabled());
    EXPECT_TRUE(child<QPushButton>(*view, "manual")->isEnabled());
    saveShot(*window, "account-setup-address");

    // Return in the address field starts the lookup just as the button would. The fake holds the
    // answer back, which keeps the looking-up step on screen for the checks.
    QTest::keyClick(child<QLineEdit>(*view, "email"), Qt::Key_Return);
    ASSERT_EQ(fake.discovered, std::vector<std::string>{"ann@gmail.com"});
    EXPECT_TRUE(shown(child<QWidget>(*view, "lookingUpStep")));
    EXPECT_FALSE(shown(child<QWidget>(*view, "addressStep")));

    // Answering with a known provider moves on to the password step and also changes it: the label
    // asks for an app password and Gmail's guide appears.
    fake.discoveries.back()(settingsFor("imap.gmail.com", "smtp.gmail.com", "ann@gmail.com",
        DiscoveredSettings::Source::builtIn, KnownProvider::gmail));
    EXPECT_TRUE(shown(child<QWidget>(*view, "passwordStep")));
    EXPECT_EQ(child<QLabel>(*view, "foundText")->text(), QStringLiteral("Found: imap.gmail.com and smtp.gmail.com"));
    EXPECT_TRUE(shown(child<QWidget>(*view, "foundRow")));
    EXPECT_FALSE(shown(child<QWidget>(*view, "manualFields")));
    EXPECT_EQ(child<QLabel>(*view, "passwordLabel")->text(), QStringLiteral("App password"));
    EXPECT_EQ(child<QLabel>(*view, "emailShown")->text(), QStringLiteral("ann@gmail.com"));
    const auto guides = view->findChildren<PasswordGuide*>();
    // Both guides are in the widget tree whatever the provider is, so the loop compares
    // visibility. Without this size check an empty list would pass the loop unnoticed.
    ASSERT_EQ(guides.size(), 2);
    for (const PasswordGuide* guide : guides) {
        EXPECT_EQ(shown(guide), guide->guide() == Guide::gmail);
    }

    auto* signIn = child<QPushButton>(*view, "signIn");
    EXPECT_FALSE(signIn->isEnabled());
    QTest::keyClicks(child<QLineEdit>(*view, "password"), QStringLiteral("abcd efgh ijkl mnop"));
    EXPECT_TRUE(signIn->isEnabled());
    saveShot(*window, "account-setup-password-found");

    QTest::mouseClick(signIn, Qt::LeftButton);
    ASSERT_EQ(fake.signIns.size(), 1u);
    EXPECT_EQ(fake.signIns[0].settings.displayName, "Ann Andersson");
    // The button stays off while the answer is outstanding, so a second click cannot start another
    // sign-in.
    EXPECT_FALSE(signIn->isEnabled());
    EXPECT_TRUE(shown(child<QLabel>(*view, "verifying")));

    // A certificate failure is not the end of the attempt: it leads to a query for the
    // certificate's names, and the answer to that supplies the suggested host.
    fake.signIns[0].done(
        AsyncResult<Account>::failure(std::make_exception_ptr(MailServerError::certificate("imap.gmail.com"))));
    ASSERT_EQ(fake.certificates.size(), 1u);
    fake.certificates[0].done({"imap.googlemail.com"});
    EXPECT_FALSE(shown(child<QLabel>(*view, "verifying")));
    EXPECT_TRUE(shown(child<QWidget>(*view, "passwordError")));
    EXPECT_TRUE(shown(child<QWidget>(*view, "manualFields")));
    EXPECT_TRUE(shown(child<QWidget>(*view, "suggestionRow")));
    EXPECT_EQ(child<QPushButton>(*view, "useSuggestion")->text(), QStringLiteral("Use imap.googlemail.com"));
    saveShot(*window, "account-setup-error");

    QTest::mouseClick(child<QPushButton>(*view, "useSuggestion"), Qt::LeftButton);
    EXPECT_EQ(child<QLineEdit>(*view, "imapHost")->text(), QStringLiteral("imap.googlemail.com"));
    EXPECT_FALSE(shown(child<QWidget>(*view, "suggestionRow")));
    EXPECT_FALSE(shown(child<QWidget>(*view, "passwordError")));
}

// The hosts come from an SRV answer and lie outside the address's own domain, example.org. The
// view names them beside a checkbox and starts no sign-in until it is ticked.
TEST(AccountSetupViewTest, HostsToConfirmAreShownAndHoldSignInBack)
{
    SetupServices fake;
    AccountSetupView view({}, fake.services());
    view.show();
    view.flow().setEmail(QStringLiteral("ann@example.org"));
    view.flow().lookUp();
    fake.discoveries.back()(settingsFor("mail.hoster.net", "mail.hoster.net", "ann", DiscoveredSettings::Source::srv));
    QTest::keyClicks(child<QLineEdit>(view, "password"), QStringLiteral("pw"));

    auto* confirm = child<QCheckBox>(view, "confirmHosts");
    EXPECT_TRUE(shown(confirm));
    EXPECT_TRUE(confirm->text().contains(QStringLiteral("mail.hoster.net")));
    auto* signIn = child<QPushButton>(view, "signIn");
    EXPECT_FALSE(signIn->isEnabled());
    // Return in the password field is a second way to sign in, so it has to be held back as well
    // as the button.
    QTest::keyClick(child<QLineEdit>(view, "password"), Qt::Key_Return);
    EXPECT_TRUE(fake.signIns.empty());

    // Ticking is enough to enable the button because the password was typed before; the checkbox
    // then leaves the view.
    confirm->setChecked(true);
    EXPECT_FALSE(shown(confirm));
    EXPECT_TRUE(signIn->isEnabled());
    QTest::mouseClick(signIn, Qt::LeftButton);
    ASSERT_EQ(fake.signIns.size(), 1u);
    fake.signIns[0].done(AsyncResult<Account>::success(testing::savedAccount(fake.signIns[0].settings)));
    // A completed sign-in must not leave the password in the field.
    EXPECT_TRUE(child<QLineEdit>(view, "password")->text().isEmpty());
}

TEST(AccountSetupViewTest, PasswordGuidesNumberTheirStepsAndOpenTheProvidersPage)
{
    struct Case {
        Guide guide;
        int steps;
        const char* host;
    };
    for (const Case& c : {Case{Guide::icloud, 4, "account.apple.com"}, Case{Guide::gmail, 3, "myaccount.google.com"}}) {
        std::vector<QUrl> opened;
        // The callback takes the place of opening a browser, so the address can be read back.
        PasswordGuide guide(c.guide, [&](const QUrl& url) { opened.push_back(url); });
        guide.show();
        const auto numbers = guide.findChildren<QLabel*>(QStringLiteral("stepNumber"));
        const auto steps = guide.findChildren<QLabel*>(QStringLiteral("step"));
        // Stops before the loop below, which indexes both lists up to the expected count.
        ASSERT_EQ(numbers.size(), c.steps);
        ASSERT_EQ(steps.size(), c.steps);
        const PasswordGuide::Texts texts = PasswordGuide::texts(c.guide);
        for (int position = 0; position < c.steps; ++position) {
            EXPECT_EQ(numbers[position]->text(), QString::number(position + 1) + u'.');
            EXPECT_EQ(steps[position]->text(), texts.steps[position]);
            EXPECT_TRUE(steps[position]->wordWrap());
        }
        QTest::mouseClick(child<QPushButton>(guide, "openPage"), Qt::LeftButton);
        ASSERT_EQ(opened.size(), 1u);
        // Only scheme and host are compared, which lets the path of the provider's page change
        // without failing the test.
        EXPECT_EQ(opened[0].scheme(), QStringLiteral("https"));
        EXPECT_EQ(opened[0].host(), QString::fromLatin1(c.host));
    }
}

}  // namespace
}  // namespace corvane
