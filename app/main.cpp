#include "App/AppEnvironment.h"
#include "App/AppModel.h"
#include "App/BuildSettings.h"
#include "App/LaunchMetrics.h"
#include "App/Translations.h"
#include "App/Updates/UpdateController.h"
#include "App/Updates/UpdateFeed.h"
#include "Auth/HTTPTransport.h"
#include "Views/ApplicationWindows.h"
#include "Views/Reader/ReaderSchemes.h"
#include "Views/SelfTest/ReaderSelfTest.h"

#include <QApplication>
#include <QLocale>

#include <optional>
#include <string>

int main(int argc, char** argv)
{
    using namespace corvane;

    // The launch time of "--perf-launch", taken before anything else.
    LaunchMetrics::start();

    // The web engine only takes schemes registered before the application object exists.
    ReaderSchemes::registerAll();

    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("app.corvane"));
    QApplication::setApplicationName(QStringLiteral("Corvane"));
    QApplication::setApplicationVersion(QString::fromUtf8(BuildSettings::applicationVersion));
    Translations::install(application, QLocale::system());

    // A diagnostic mode runs before any window and ends the program.
    if (const std::optional<int> status = ReaderSelfTest::runIfRequested(QCoreApplication::arguments())) {
        return *status;
    }

    // Started once, before the first window.
    UpdateController updates(HTTPTransport::shared(), UpdateFeed::address(BuildSettings::updateHost),
        std::string(BuildSettings::applicationVersion));
    updates.start();

    // Made only now that the application exists. The database opens on a worker while the window
    // shows its loading state; one that cannot be opened leaves the model failed, and the window
    // then shows why.
    AppModel model(AppEnvironment::system());
    model.start();

    // The main window, and the compose, account-setup and settings windows it opens, one per draft
    // or target.
    ApplicationWindows windows(model);
    MainWindow& mainWindow = windows.mainWindow();
    QObject::connect(&updates, &UpdateController::noticeReady, &mainWindow, &MainWindow::showUpdateNotice);
    mainWindow.show();
    return QApplication::exec();
}
