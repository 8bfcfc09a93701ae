#include "App/AppEnvironment.h"
#include "App/AppModel.h"
#include "App/BuildSettings.h"
#include "App/LaunchMetrics.h"
#include "App/SelfTest/SelfTest.h"
#include "App/Translations.h"
#include "App/Updates/UpdateController.h"
#include "App/Updates/UpdateFeed.h"
#include "Auth/HTTPTransport.h"
#include "Views/ApplicationWindows.h"
#include "Views/DesktopIdentity.h"
#include "Views/Reader/ReaderSchemes.h"
#include "Views/SelfTest/ReaderSelfTest.h"
#include "Views/SelfTest/ReaderTiming.h"
#include "Views/SelfTest/SnapshotSelfTest.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLocale>
#include <QUrl>

#include <memory>
#include <optional>
#include <string>

namespace {

QStringList argumentsOf(int argc, char** argv)
{
    QStringList arguments;
    for (int index = 0; index < argc; ++index) {
        arguments.append(QString::fromLocal8Bit(argv[index]));
    }
    return arguments;
}

// The system's environment, with OAuth sign-in pages opened in the desktop's browser.
corvane::AppEnvironment systemEnvironment()
{
    corvane::AppEnvironment environment = corvane::AppEnvironment::system();
    environment.services.openBrowser = [](const std::string& url) {
        QDesktopServices::openUrl(QUrl(QString::fromStdString(url), QUrl::StrictMode));
    };
    return environment;
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace corvane;

    // The launch time of "--perf-launch", taken before anything else.
    LaunchMetrics::start();

    // The diagnostic modes run before any window and end the program; when several are asked for,
    // only the first of these runs. The keychain test needs no application object, and so no
    // display.
    const QStringList arguments = argumentsOf(argc, argv);
    const QString applicationId = QString::fromUtf8(BuildSettings::applicationId);
    if (const std::optional<int> status = SelfTest::runIfRequested(arguments, applicationId)) {
        return *status;
    }
    // The snapshots are drawn off screen, so they also run where there is no display.
    if (SnapshotSelfTest::requested(arguments) && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }

    // The web engine only takes schemes registered before the application object exists.
    ReaderSchemes::registerAll();

    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("app.corvane"));
    QApplication::setApplicationName(QStringLiteral("Corvane"));
    QApplication::setApplicationVersion(QString::fromUtf8(BuildSettings::applicationVersion));
    new DesktopIdentity(application, applicationId);
    Translations::install(application, QLocale::system());

    if (const std::optional<int> status
        = SnapshotSelfTest::runIfRequested(arguments, [] { return std::make_unique<AppModel>(systemEnvironment()); })) {
        return *status;
    }
    if (const std::optional<int> status = ReaderSelfTest::runIfRequested(arguments)) {
        return *status;
    }
    if (const std::optional<int> status = ReaderTiming::runIfRequested(arguments)) {
        return *status;
    }

    // Started once, before the first window.
    UpdateController updates(HTTPTransport::shared(), UpdateFeed::address(BuildSettings::updateHost),
        std::string(BuildSettings::applicationVersion));
    updates.start();

    // Made only now that the application exists. The database opens on a worker while the window
    // shows its loading state; one that cannot be opened leaves the model failed, and the window
    // then shows why.
    AppModel model(systemEnvironment());
    model.start();

    // The main window, and the compose, account-setup and settings windows it opens, one per draft
    // or target.
    ApplicationWindows windows(model, [] { QCoreApplication::quit(); });
    MainWindow& mainWindow = windows.mainWindow();
    QObject::connect(&updates, &UpdateController::noticeReady, &mainWindow, &MainWindow::showUpdateNotice);
    windows.setCheckForUpdates([&updates] { updates.checkForUpdates(); });
    mainWindow.show();
    return QApplication::exec();
}
