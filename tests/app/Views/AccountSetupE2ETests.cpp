// Adding an IMAP account from the window the way a person does, with the application's own wiring
// (the system environment: XDG folders, QSettings, the Secret Service, this build's engines),
// offscreen, against a private Dovecot with its submission service and a private gnome-keyring.
// The servers' test CA is trusted only through OpenSSL's SSL_CERT_FILE, as a user would trust a
// private CA; the program has no switch for it.
#include "App/AppEnvironment.h"
#include "App/AppModel.h"
#include "App/MessageList/MessageListModel.h"
#include "App/Translations.h"
#include "Database/Connection.h"
#include "MailServers.h"
#include "QtEventLoop.h"
#include "Screenshot.h"
#include "TemporaryDirectory.h"
#include "Views/Accounts/AccountSetupView.h"
#include "Views/ApplicationWindows.h"
#include "Views/MessageListView.h"
#include "Views/Reader/ReaderSchemes.h"
#include "Views/SidebarModel.h"
#include "Views/SidebarView.h"
#include "WidgetLookup.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using testing::child;
using testing::saveShot;
using testing::shown;

std::string message(const std::string& subject)
{
    return "From: Sender <sender@example.org>\r\nTo: anna@example.org\r\nSubject: " + subject
        + "\r\nDate: Tue, 4 Mar 2025 10:00:00 +0100\r\nMessage-ID: <" + subject + "@example.org>\r\n\r\nHello from "
        + subject + ".\r\n";
}

const std::set<std::string> seededSubjects{"Första", "Andra", "Tredje"};

// The servers, the data folder and the application, made once for the program in the order the
// application needs them: the XDG folders and the session bus before the QApplication exists.
class Application : public ::testing::Environment {
public:
    void SetUp() override
    {
        for (const auto& [variable, sub] : {std::pair{"XDG_DATA_HOME", "data"}, std::pair{"XDG_CACHE_HOME", "cache"},
                 std::pair{"XDG_CONFIG_HOME", "config"}}) {
            const std::filesystem::path path = home.path() / sub;
            std::filesystem::create_directories(path);
            setenv(variable, path.c_str(), 1);
        }
        // Trust comes from the system store until a test says otherwise.
        unsetenv("SSL_CERT_FILE");
        unsetenv("SSL_CERT_DIR");
        servers = std::make_unique<testing::MailServers>(testing::MailServers::Keyring::privateSession);
        servers->dovecot().saveAll("INBOX", {message("Första"), message("Andra"), message("Tredje")});

        qputenv("QT_QPA_PLATFORM", "offscreen");
        ReaderSchemes::registerAll();
        application = std::make_unique<QApplication>(argc, argv);
        QApplication::setOrganizationName(QStringLiteral("app.corvane"));
        QApplication::setApplicationName(QStringLiteral("Corvane"));
        Translations::install(*application, QLocale(QLocale::English));

        model = std::make_unique<AppModel>(AppEnvironment::system());
        model->start();
        testing::processEventsUntil([&] { return model->context().state().kind() != AppModel::State::Kind::loading; });
        windows = std::make_unique<ApplicationWindows>(*model, [] {});
        windows->mainWindow().show();
    }

    void TearDown() override
    {
        windows.reset();
        model.reset();
        testing::processPendingEvents();
        application.reset();
        servers.reset();
    }

    testing::TemporaryDirectory home;
    std::unique_ptr<testing::MailServers> servers;
    std::unique_ptr<QApplication> application;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<ApplicationWindows> windows;

private:
    int argc = 1;
    char name[24] = "account-setup-e2e-tests";
    char* argv[2] = {name, nullptr};
};

Application* const app = static_cast<Application*>(::testing::AddGlobalTestEnvironment(new Application));

// Trusts the servers' CA or a CA that signed nothing here, for every TLS connection made from now on.
void trust(const std::filesystem::path& authority)
{
    setenv("SSL_CERT_FILE", authority.c_str(), 1);
    // No directory of other roots beside it.
    setenv("SSL_CERT_DIR", app->home.path().c_str(), 1);
}

// What secret-tool finds in the private keyring for the account name; empty when nothing.
std::string keyringPassword(const std::string& account)
{
    return testing::secretTool("lookup service app.corvane.Corvane account '" + account + "'");
}

std::int64_t count(const std::string& sql)
{
    const MailStore* store = app->model->context().state().store();
    if (!store) {
        return -1;
    }
    return store->database()->reader().read([&](Connection& db) {
        Statement statement = db.prepare(sql);
        statement.step();
        return statement.columnInt64(0);
    });
}

struct Rows {
    std::int64_t accounts = 0;
    std::int64_t servers = 0;
    std::int64_t identities = 0;

    friend bool operator==(const Rows&, const Rows&) = default;
};

Rows rows()
{
    return {count("SELECT COUNT(*) FROM account"), count("SELECT COUNT(*) FROM server_config"),
        count("SELECT COUNT(*) FROM identity")};
}

// The first sidebar row, depth first, that the predicate accepts.
QModelIndex findRow(
    const SidebarModel& model, const std::function<bool(const SidebarItem&)>& accept, const QModelIndex& parent = {})
{
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        if (const SidebarItem* item = model.item(index); item && accept(*item)) {
            return index;
        }
        if (const QModelIndex found = findRow(model, accept, index); found.isValid()) {
            return found;
        }
    }
    return {};
}

class AccountSetupE2ETest : public ::testing::Test {
protected:
    // A setup window a failed test left open would be raised, not made anew, for the next test.
    void TearDown() override
    {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->findChild<AccountSetupView*>()) {
                window->close();
            }
        }
        testing::processPendingEvents();
    }

    MainWindow& mainWindow() { return app->windows->mainWindow(); }
    SidebarView& sidebar() { return *mainWindow().sidebar(); }

    // The sidebar's entry for another IMAP server: the add-account menu in its footer, or the
    // buttons it shows instead while there is no account.
    AccountSetupView* openOtherServerSetup()
    {
        const QString other = qtTrId("sidebar.addOther");
        QToolButton* add = sidebar().addAccountButton();
        if (add->isVisible()) {
            // The menu runs its own event loop; choose the entry from inside it.
            bool chosen = false;
            QTimer::singleShot(0, [&] {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                if (!menu) {
                    return;
                }
                for (QAction* action : menu->actions()) {
                    if (action->text() == other) {
                        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                        chosen = true;
                    }
                }
                if (!chosen) {
                    menu->close();
                }
            });
            QTest::mouseClick(add, Qt::LeftButton);
            EXPECT_TRUE(chosen) << "no menu entry " << other.toStdString();
        } else {
            QPushButton* entry = nullptr;
            for (QPushButton* button : sidebar().findChildren<QPushButton*>()) {
                if (button->text() == other && shown(button)) {
                    entry = button;
                }
            }
            if (!entry) {
                ADD_FAILURE() << "no add-account entry in the sidebar";
                return nullptr;
            }
            QTest::mouseClick(entry, Qt::LeftButton);
        }
        testing::processPendingEvents();
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* view = window->findChild<AccountSetupView*>(); view && window->isVisible()) {
                return view;
            }
        }
        ADD_FAILURE() << "no setup window opened";
        return nullptr;
    }

    static void retype(QLineEdit* field, const QString& text)
    {
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }

    static void retype(QSpinBox* field, int value)
    {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, QString::number(value));
    }

    static void choose(QComboBox* picker, ServerSecurity security)
    {
        picker->setCurrentIndex(picker->findData(static_cast<int>(security)));
    }

    // The address step, then the manual servers on loopback: IMAP with implicit TLS, submission
    // with STARTTLS, the server's user and `password`.
    void fillIn(
        AccountSetupView& view, const QString& email, const QString& password, const char* addressShot = nullptr)
    {
        QTest::keyClicks(child<QLineEdit>(view, "name"), QStringLiteral("Anna Berg"));
        QTest::keyClicks(child<QLineEdit>(view, "email"), email);
        if (addressShot) {
            saveShot(*view.window(), addressShot);
        }
        auto* manual = child<QPushButton>(view, "manual");
        ASSERT_TRUE(manual->isEnabled());
        QTest::mouseClick(manual, Qt::LeftButton);
        ASSERT_TRUE(shown(child<QWidget>(view, "passwordStep")));
        ASSERT_TRUE(shown(child<QWidget>(view, "manualFields")));

        const auto& server = app->servers->dovecot();
        retype(child<QLineEdit>(view, "imapHost"), QStringLiteral("localhost"));
        retype(child<QSpinBox>(view, "imapPort"), server.implicitTLSPort());
        choose(child<QComboBox>(view, "imapSecurity"), ServerSecurity::tls);
        retype(child<QLineEdit>(view, "smtpHost"), QStringLiteral("localhost"));
        retype(child<QSpinBox>(view, "smtpPort"), server.submissionPort());
        choose(child<QComboBox>(view, "smtpSecurity"), ServerSecurity::starttls);
        retype(child<QLineEdit>(view, "username"), QString::fromStdString(server.user()));
        QTest::keyClicks(child<QLineEdit>(view, "password"), password);

        const IMAPAccounts::Settings sent = view.flow().settings();
        EXPECT_EQ(sent.imap, (ServerEndpoint{"localhost", server.implicitTLSPort(), ServerSecurity::tls}));
        EXPECT_EQ(sent.smtp, (ServerEndpoint{"localhost", server.submissionPort(), ServerSecurity::starttls}));
        EXPECT_EQ(sent.username, server.user());
        EXPECT_EQ(sent.displayName, "Anna Berg");
    }

    // Presses Sign in and waits until the window either closed or shows an error; the error text.
    static std::optional<QString> signIn(AccountSetupView& view)
    {
        QPointer<QWidget> window = view.window();
        auto* button = child<QPushButton>(view, "signIn");
        EXPECT_TRUE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        QPointer<AccountSetupView> alive = &view;
        EXPECT_TRUE(testing::processEventsUntil(
            [&] { return !window || !window->isVisible() || (alive && !alive->flow().isVerifying()); }, 60s));
        if (!window || !window->isVisible() || !alive) {
            return std::nullopt;
        }
        EXPECT_TRUE(shown(child<QWidget>(view, "passwordError")));
        return child<QLabel>(view, "errorText")->text();
    }
};

TEST_F(AccountSetupE2ETest, AddingAnAccountFromTheWindowSignsInOnceTheCATrustedAndShowsItsInbox)
{
    ASSERT_EQ(app->model->context().state().kind(), AppModel::State::Kind::ready);
    ASSERT_EQ(rows(), Rows{});
    const auto& server = app->servers->dovecot();
    const std::string keychainName = "password.imap.anna@example.org";

    AccountSetupView* view = openOtherServerSetup();
    ASSERT_NE(view, nullptr);
    QPointer<QWidget> window = view->window();
    EXPECT_EQ(child<QLabel>(*view, "title")->text(), qtTrId("account.setup.title.other"));
    fillIn(*view, QStringLiteral("anna@example.org"), QString::fromStdString(server.password()),
        "account-setup-e2e-address");
    saveShot(*window, "account-setup-e2e-password-manual");

    // Only a CA that signed nothing here is trusted: the certificate error, and nothing stored.
    trust(server.otherCAFile());
    const std::optional<QString> untrusted = signIn(*view);
    ASSERT_TRUE(untrusted.has_value()) << "signed in without trusting the server's CA";
    EXPECT_EQ(*untrusted, qtTrId("account.setup.error.certificate ").arg(QStringLiteral("localhost")));
    EXPECT_TRUE(shown(child<QWidget>(*view, "manualFields")));
    EXPECT_EQ(child<QLineEdit>(*view, "password")->text(), QString::fromStdString(server.password()));
    EXPECT_EQ(rows(), Rows{});
    EXPECT_EQ(keyringPassword(keychainName), "");
    saveShot(*window, "account-setup-e2e-certificate-error");

    // The same window signs in once the user trusts the CA: each connection reads the trust store anew.
    trust(server.caFile());
    const std::optional<QString> trusted = signIn(*view);
    ASSERT_FALSE(trusted.has_value()) << trusted->toStdString();
    EXPECT_TRUE(testing::processEventsUntil([&] { return !window; }, 5s)) << "the setup window is still there";

    EXPECT_EQ(keyringPassword(keychainName), server.password());
    EXPECT_EQ(rows(), (Rows{1, 1, 1}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM account WHERE email = 'anna@example.org' AND kind = 'imap'"), 1);
    // The sign-in checked the submission login and sent nothing.
    EXPECT_TRUE(app->servers->sink().messages().empty());

    // The sidebar shows the account, and its inbox, once the first sync listed the folders.
    SidebarModel& sidebarRows = *sidebar().rows();
    const auto accountRow = [&] {
        return findRow(sidebarRows, [](const SidebarItem& item) {
            return item.kind == SidebarItem::Kind::accountHeader && item.title == QStringLiteral("Anna Berg");
        });
    };
    ASSERT_TRUE(testing::processEventsUntil([&] { return accountRow().isValid(); }, 10s));
    const std::int64_t accountId = sidebarRows.item(accountRow())->accountId;
    const auto inboxRow = [&] {
        return findRow(sidebarRows, [&](const SidebarItem& item) {
            return item.kind == SidebarItem::Kind::folder && item.accountId == accountId && item.mailbox
                && item.mailbox->role == MailboxRole::inbox;
        });
    };
    ASSERT_TRUE(testing::processEventsUntil([&] { return inboxRow().isValid(); }, 10s));

    // A person clicks the inbox; the seeded messages fill its list within 10 s.
    QTreeView* tree = sidebar().tree();
    tree->scrollTo(inboxRow());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(inboxRow()).center());
    auto* list = mainWindow().findChild<MessageListView*>();
    ASSERT_NE(list, nullptr);
    const auto subjects = [&] {
        std::set<std::string> shownSubjects;
        for (const MessageSummary& row : list->rows()->rows()) {
            shownSubjects.insert(row.subject);
        }
        return shownSubjects;
    };
    EXPECT_TRUE(testing::processEventsUntil([&] { return subjects() == seededSubjects; }, 10s))
        << subjects().size() << " of the seeded messages shown";
    saveShot(mainWindow(), "account-setup-e2e-main-window");
}

TEST_F(AccountSetupE2ETest, AWrongPasswordShowsItsTextInTheWindowAndStoresNothing)
{
    ASSERT_EQ(app->model->context().state().kind(), AppModel::State::Kind::ready);
    trust(app->servers->dovecot().caFile());
    const Rows before = rows();

    AccountSetupView* view = openOtherServerSetup();
    ASSERT_NE(view, nullptr);
    QPointer<QWidget> window = view->window();
    fillIn(*view, QStringLiteral("dora@example.org"), QStringLiteral("not the password"));
    const std::optional<QString> error = signIn(*view);
    ASSERT_TRUE(error.has_value()) << "signed in with a wrong password";
    EXPECT_EQ(*error, qtTrId("account.setup.error.wrongPassword"));
    EXPECT_EQ(child<QLineEdit>(*view, "password")->text(), QStringLiteral("not the password"));
    saveShot(*window, "account-setup-e2e-wrong-password");

    EXPECT_EQ(rows(), before);
    EXPECT_EQ(count("SELECT COUNT(*) FROM account WHERE email = 'dora@example.org'"), 0);
    EXPECT_EQ(keyringPassword("password.imap.dora@example.org"), "");

    QTest::mouseClick(
        child<QWidget>(*view, "passwordStep")->findChild<QPushButton*>(QStringLiteral("cancel")), Qt::LeftButton);
    EXPECT_TRUE(testing::processEventsUntil([&] { return !window || !window->isVisible(); }, 5s));
}

}  // namespace
}  // namespace corvane
