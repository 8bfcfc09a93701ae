/*
 * Drives the main window through the states of its application model: not started, loading,
 * working and failed to open the database, and also through update notices and the saved window
 * geometry. unopened() builds an environment with a fake network and no engines; a test adjusts
 * its callbacks, builds the model and window from it, and calls start() only if the database is to
 * be opened. Opening finishes through the event loop, so the tests process events until the state
 * leaves loading. The last test looks only at the URL schemes registered for the reader.
 */
#include "Views/MainWindow.h"

#include "App/AppEnvironment.h"
#include "App/AppModel.h"
#include "Database/Connection.h"
#include "FakeNetworkStatus.h"
#include "ManualClock.h"
#include "QtEventLoop.h"
#include "Screenshot.h"
#include "Storage/AppDatabase.h"
#include "Storage/Schema.h"
#include "TemporaryDirectory.h"
#include "Views/DatabaseErrorView.h"
#include "Views/DesignTokens.h"
#include "Views/UpdateNoticeBar.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineUrlScheme>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <map>
#include <thread>

namespace corvane {
namespace {

QString labelText(const QWidget& parent, const char* name)
{
    const auto* label = parent.findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<none>");
}

// A model that opens the database at `location` once started, offline and with no engines.
AppEnvironment unopened(StorageLocation location)
{
    // The environment and its services share one clock, so both see the same time.
    auto clock = std::make_shared<testing::ManualClock>();
    // The location is captured by value, so the environment can outlive the argument. Nothing is
    // opened here; that is left to the openDatabase callback.
    return AppEnvironment{.dataLocation = [location] { return location; },
        .openDatabase = [](const StorageLocation& at) { return AppDatabase::open(at); },
        .attachmentCache = [] { return std::optional<std::filesystem::path>(); },
        .userDefault = [](const QString&) { return QVariant(); },
        .clock = clock,
        .services = {.network = std::make_shared<testing::FakeNetworkStatus>(false),
            .buildEngine = [](const ProviderEngines::Request&) { return nullptr; },
            .clock = clock}};
}

TEST(MainWindowTest, DatabaseOfANewerBuildShowsTheErrorViewWithQuit)
{
    testing::TemporaryDirectory directory;
    const StorageLocation location{directory.path() / "Corvane"};
    // The first open creates a database with the current schema, and the added row then names a
    // migration this build doesn't know. The handle is a temporary, gone before the model opens
    // the same location.
    AppDatabase::open(location)->writer().write([](Connection& db) {
        db.execute("INSERT INTO schema_migration (identifier) VALUES ('v99_from_a_later_build')");
    });
    AppModel model(unopened(location));
    model.start();
    ASSERT_TRUE(
        testing::processEventsUntil([&] { return model.context().state().kind() != AppModel::State::Kind::loading; }));
    ASSERT_EQ(model.context().state().kind(), AppModel::State::Kind::failed);

    // The window is built after the failure, so it has to show a state that was reached before it
    // existed, not just react to a change.
    MainWindow window(model);
    window.show();
    EXPECT_EQ(window.size(), QSize(1200, 760));
    const auto* errorView = window.findChild<DatabaseErrorView*>();
    ASSERT_NE(errorView, nullptr);
    EXPECT_TRUE(errorView->isVisible());
    EXPECT_EQ(labelText(*errorView, "title"), QStringLiteral("Corvane cannot open its mail database"));
    EXPECT_TRUE(labelText(*errorView, "explanation").startsWith(QStringLiteral("The database was written by a newer")));
    EXPECT_EQ(labelText(*errorView, "detailsHeading"), QStringLiteral("Details"));
    // The details repeat the model's own error text unchanged.
    EXPECT_EQ(labelText(*errorView, "details"), model.context().state().detail());
    const auto* title = errorView->findChild<QLabel*>(QStringLiteral("title"));
    EXPECT_EQ(title->palette().color(QPalette::WindowText), DesignTokens::color(CVColor::statusDanger));

    // Wrapped text gets all the height it needs: none of it is cut off.
    QCoreApplication::processEvents();
    for (const QLabel* label : errorView->findChildren<QLabel*>()) {
        if (label->wordWrap()) {
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->objectName().toStdString();
        }
    }

    const QImage shot = window.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    // The picture is in device pixels, so the expected size is scaled: at a ratio of 2 it is 2400
    // by 1520.
    EXPECT_EQ(shot.size(), QSize(1200, 760) * window.devicePixelRatio());
    EXPECT_TRUE(shot.save(testing::screenshotPath(QStringLiteral("database-newer-schema"))));

    auto* quit = errorView->findChild<QPushButton*>(QStringLiteral("quit"));
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->text(), QStringLiteral("Quit Corvane"));
    QSignalSpy quitRequested(errorView, &DatabaseErrorView::quitRequested);
    quit->click();
    EXPECT_EQ(quitRequested.count(), 1);
}

TEST(MainWindowTest, ExplanationFollowsTheReasonAndDetailsStayPlainText)
{
    const std::pair<DatabaseFailure::Reason, QString> cases[] = {
        {DatabaseFailure::Reason::restoredFromBackup, qtTrId("error.database.restored")},
        {DatabaseFailure::Reason::corrupt, qtTrId("error.database.corrupt")},
        {DatabaseFailure::Reason::migrationFailed, QStringLiteral("<none>")},
        {DatabaseFailure::Reason::other, QStringLiteral("<none>")},
    };
    for (const auto& [reason, explanation] : cases) {
        const DatabaseErrorView view(DatabaseFailure{reason, "<b>no such table: x</b>"});
        EXPECT_EQ(labelText(view, "explanation"), explanation);
        const auto* details = view.findChild<QLabel*>(QStringLiteral("details"));
        // text() returns the same string in any format, so the format is checked too: as rich text
        // the tags would be taken as markup and not shown.
        EXPECT_EQ(details->textFormat(), Qt::PlainText);
        EXPECT_EQ(details->text(), QStringLiteral("<b>no such table: x</b>"));
    }
}

TEST(MainWindowTest, WindowShowsItsLoadingStateWhileASlowMigrationRunsOnAWorker)
{
    using namespace std::chrono_literals;
    testing::TemporaryDirectory directory;
    // Two signals between the threads: `migrating` tells the test which thread runs the migration,
    // and `release` lets the migration finish. Both are declared before the model, so they outlive
    // it.
    std::promise<std::thread::id> migrating;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    AppEnvironment environment = unopened(StorageLocation{directory.path() / "Corvane"});
    environment.openDatabase = [&](const StorageLocation& at) {
        std::vector<Migration> migrations = Schema::migrations();
        // Appended to the real migrations, so the schema is complete and only the opening takes
        // longer. set_value() may be called once per promise, so this migration must run only
        // once.
        migrations.push_back(Migration{"test_slow_migration", [&](Connection&) {
                                           migrating.set_value(std::this_thread::get_id());
                                           // Bounded, so an open on the GUI thread fails the test
                                           // below instead of hanging it.
                                           released.wait_for(10s);
                                       }});
        return AppDatabase::open(at, migrations);
    };
    AppModel model(std::move(environment));
    // The window exists before start(), so it has to follow the change from loading to working by
    // itself.
    MainWindow window(model);
    window.show();
    const auto* loading = window.findChild<QWidget*>(QStringLiteral("loading"));
    const auto* working = window.findChild<QWidget*>(QStringLiteral("working"));
    ASSERT_TRUE(loading && working);

    model.start();
    // start() returned while the migration still runs, on another thread.
    EXPECT_NE(migrating.get_future().get(), std::this_thread::get_id());
    // Gives the window a chance to change too early; it must still show loading afterwards.
    QCoreApplication::processEvents();
    EXPECT_EQ(model.context().state().kind(), AppModel::State::Kind::loading);
    EXPECT_TRUE(loading->isVisible());
    EXPECT_FALSE(working->isVisible());

    // Only now can the migration end and the model become ready.
    release.set_value();
    ASSERT_TRUE(
        testing::processEventsUntil([&] { return model.context().state().kind() != AppModel::State::Kind::loading; }));
    EXPECT_EQ(model.context().state().kind(), AppModel::State::Kind::ready);
    EXPECT_TRUE(working->isVisible());
    EXPECT_FALSE(loading->isVisible());
}

TEST(MainWindowTest, ModelNotYetStartedShowsNoErrorView)
{
    testing::TemporaryDirectory directory;
    AppModel model(unopened(StorageLocation{directory.path() / "Corvane"}));
    MainWindow window(model);
    // Without start() the database isn't opened, so there is no failure to show.
    EXPECT_EQ(window.findChild<DatabaseErrorView*>(), nullptr);
}

TEST(MainWindowTest, UpdateNoticeNamesTheVersionAndLinksOnlyToAnEscapedAddress)
{
    // The location can stay empty because the model is never started and so never opens it.
    AppModel model(unopened(StorageLocation{}));
    MainWindow window(model);
    window.show();
    auto* bar = window.findChild<UpdateNoticeBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isVisible());

    using Outcome = UpdateFeed::CheckResult::Outcome;
    // Both values hold characters that mean something in markup. The version is shown as plain
    // text, tags included; in the link the quote and the angle brackets become %22, %3C and %3E,
    // so the address can't end the href attribute early.
    window.showUpdateNotice({Outcome::newerVersion, "<i>2.0</i>", "https://corvane.app/a\"b<c>"});
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(labelText(*bar, "text"), QStringLiteral("Corvane <i>2.0</i> is available."));
    EXPECT_EQ(bar->findChild<QLabel*>(QStringLiteral("text"))->textFormat(), Qt::PlainText);
    EXPECT_EQ(labelText(*bar, "link"), QStringLiteral("<a href=\"https://corvane.app/a%22b%3Cc%3E\">What's new</a>"));

    window.showUpdateNotice({Outcome::upToDate, "", std::nullopt});
    EXPECT_EQ(labelText(*bar, "text"), QStringLiteral("Corvane is up to date."));
    // The bar is reused for each notice, so the link of the previous one has to disappear.
    EXPECT_FALSE(bar->findChild<QLabel*>(QStringLiteral("link"))->isVisible());

    window.showUpdateNotice({Outcome::noUpdateHost, "", std::nullopt});
    EXPECT_EQ(labelText(*bar, "text"),
        QStringLiteral("This build of Corvane has no update service: your package manager installs updates."));

    bar->findChild<QPushButton*>(QStringLiteral("dismiss"))->click();
    EXPECT_FALSE(bar->isVisible());
}

TEST(MainWindowTest, TheNextStartOpensTheWindowWithTheSizeAndPlaceItHadWhenClosed)
{
    std::map<QString, QVariant> defaults;
    // Both starts read and write the same map, which takes the place of the stored settings. A key
    // that was never written gives an empty QVariant, as on a first start.
    const auto withDefaults = [&defaults] {
        AppEnvironment environment = unopened(StorageLocation{});
        environment.userDefault = [&defaults](const QString& key) {
            return defaults.contains(key) ? defaults.at(key) : QVariant();
        };
        environment.setUserDefault = [&defaults](const QString& key, const QVariant& value) { defaults[key] = value; };
        return environment;
    };
    QRect closedAt;
    {
        // The inner block ends the first run completely, so the second window can learn its
        // geometry only from the map.
        AppModel model(withDefaults());
        MainWindow window(model);
        EXPECT_EQ(window.size(), MainWindow::defaultSize) << "a first start";
        window.show();
        // The geometry is set once the window is on screen, so that the first showing doesn't
        // place it anew afterwards.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.setGeometry(40, 30, 700, 500);
        // Read back instead of assumed, as the window system may not grant exactly the geometry
        // asked for.
        closedAt = window.geometry();
        window.close();
    }
    ASSERT_TRUE(defaults.contains(QString::fromLatin1(MainWindow::geometryKey)));
    AppModel model(withDefaults());
    MainWindow window(model);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Compares the whole rectangle, so both place and size must come back.
    EXPECT_EQ(window.geometry(), closedAt);
}

TEST(ReaderSchemesTest, ReaderSchemesAreRegisteredSecureAndCorsEnabled)
{
    // Qt wants custom schemes registered before the application object is created, so the test can
    // only inspect the result.
    for (const char* name : {"corvane-cid", "corvane-message"}) {
        const QWebEngineUrlScheme scheme = QWebEngineUrlScheme::schemeByName(name);
        // An unknown name gives a default scheme with an empty name, so this line is what notices
        // a missing registration.
        EXPECT_EQ(scheme.name(), QByteArray(name));
        EXPECT_EQ(scheme.syntax(), QWebEngineUrlScheme::Syntax::Path);
        EXPECT_TRUE(scheme.flags().testFlag(QWebEngineUrlScheme::SecureScheme)) << name;
        EXPECT_TRUE(scheme.flags().testFlag(QWebEngineUrlScheme::CorsEnabled)) << name;
    }
}

}  // namespace
}  // namespace corvane
