#include "Views/MainWindow.h"

#include "App/AppModel.h"
#include "ManualClock.h"
#include "Storage/AppDatabase.h"
#include "Database/Connection.h"
#include "TemporaryDirectory.h"
#include "Views/DatabaseErrorView.h"
#include "Views/DesignTokens.h"
#include "Views/UpdateNoticeBar.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QWebEngineUrlScheme>

#include <gtest/gtest.h>

namespace corvane {
namespace {

QString labelText(const QWidget& parent, const char* name)
{
    const auto* label = parent.findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<none>");
}

// A model that opens the database at `location` once started, with no services beyond it.
AppModel::Environment unopened(StorageLocation location)
{
    return AppModel::Environment{.dataLocation = [location] { return location; },
        .openDatabase = [](const StorageLocation& at) { return AppDatabase::open(at); },
        .attachmentCache = [] { return std::optional<std::filesystem::path>(); },
        .userDefault = [](const QString&) { return QVariant(); },
        .clock = std::make_shared<testing::ManualClock>(),
        .services = {}};
}

TEST(MainWindowTest, DatabaseOfANewerBuildShowsTheErrorViewWithQuit)
{
    testing::TemporaryDirectory directory;
    const StorageLocation location{directory.path() / "Corvane"};
    AppDatabase::open(location)->writer().write([](Connection& db) {
        db.execute("INSERT INTO schema_migration (identifier) VALUES ('v99_from_a_later_build')");
    });
    AppModel model(unopened(location));
    model.start();
    ASSERT_EQ(model.state().kind(), AppModel::State::Kind::failed);

    MainWindow window(model);
    window.show();
    EXPECT_EQ(window.size(), QSize(1200, 760));
    const auto* errorView = window.findChild<DatabaseErrorView*>();
    ASSERT_NE(errorView, nullptr);
    EXPECT_TRUE(errorView->isVisible());
    EXPECT_EQ(labelText(*errorView, "title"), QStringLiteral("Corvane cannot open its mail database"));
    EXPECT_TRUE(labelText(*errorView, "explanation").startsWith(QStringLiteral("The database was written by a newer")));
    EXPECT_EQ(labelText(*errorView, "detailsHeading"), QStringLiteral("Details"));
    EXPECT_EQ(labelText(*errorView, "details"), model.state().detail());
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
    EXPECT_EQ(shot.size(), QSize(1200, 760) * window.devicePixelRatio());
    QDir().mkpath(CORVANE_SCREENSHOT_DIR);
    EXPECT_TRUE(shot.save(QStringLiteral(CORVANE_SCREENSHOT_DIR "/database-newer-schema.png")));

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
        EXPECT_EQ(details->textFormat(), Qt::PlainText);
        EXPECT_EQ(details->text(), QStringLiteral("<b>no such table: x</b>"));
    }
}

TEST(MainWindowTest, ModelNotYetStartedShowsNoErrorView)
{
    testing::TemporaryDirectory directory;
    AppModel model(unopened(StorageLocation{directory.path() / "Corvane"}));
    MainWindow window(model);
    EXPECT_EQ(window.findChild<DatabaseErrorView*>(), nullptr);
}

TEST(MainWindowTest, UpdateNoticeNamesTheVersionAndLinksOnlyToAnEscapedAddress)
{
    AppModel model(unopened(StorageLocation{}));
    MainWindow window(model);
    window.show();
    auto* bar = window.findChild<UpdateNoticeBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isVisible());

    using Outcome = UpdateFeed::CheckResult::Outcome;
    window.showUpdateNotice({Outcome::newerVersion, "<i>2.0</i>", "https://corvane.app/a\"b<c>"});
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(labelText(*bar, "text"), QStringLiteral("Corvane <i>2.0</i> is available."));
    EXPECT_EQ(bar->findChild<QLabel*>(QStringLiteral("text"))->textFormat(), Qt::PlainText);
    EXPECT_EQ(labelText(*bar, "link"), QStringLiteral("<a href=\"https://corvane.app/a%22b%3Cc%3E\">What's new</a>"));

    window.showUpdateNotice({Outcome::upToDate, "", std::nullopt});
    EXPECT_EQ(labelText(*bar, "text"), QStringLiteral("Corvane is up to date."));
    EXPECT_FALSE(bar->findChild<QLabel*>(QStringLiteral("link"))->isVisible());

    bar->findChild<QPushButton*>(QStringLiteral("dismiss"))->click();
    EXPECT_FALSE(bar->isVisible());
}

TEST(ReaderSchemesTest, ReaderSchemesAreRegisteredSecureAndCorsEnabled)
{
    for (const char* name : {"corvane-cid", "corvane-message"}) {
        const QWebEngineUrlScheme scheme = QWebEngineUrlScheme::schemeByName(name);
        EXPECT_EQ(scheme.name(), QByteArray(name));
        EXPECT_EQ(scheme.syntax(), QWebEngineUrlScheme::Syntax::Path);
        EXPECT_TRUE(scheme.flags().testFlag(QWebEngineUrlScheme::SecureScheme)) << name;
        EXPECT_TRUE(scheme.flags().testFlag(QWebEngineUrlScheme::CorsEnabled)) << name;
    }
}

}  // namespace
}  // namespace corvane
