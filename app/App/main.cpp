#include "App/AppModel.h"
#include "App/BuildSettings.h"
#include "App/Translations.h"
#include "App/WindowRegistry.h"
#include "Auth/HTTPTransport.h"
#include "Updates/UpdateController.h"
#include "Updates/UpdateFeed.h"
#include "Views/MainWindow.h"
#include "Views/Reader/ReaderSchemes.h"
#include "Views/SettingsView.h"
#include "Views/SidebarView.h"

#include <QApplication>
#include <QLocale>

#include <string>

int main(int argc, char** argv)
{
    using namespace corvane;

    // The web engine only takes schemes registered before the application object exists.
    ReaderSchemes::registerAll();

    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("app.corvane"));
    QApplication::setApplicationName(QStringLiteral("Corvane"));
    QApplication::setApplicationVersion(QString::fromUtf8(BuildSettings::applicationVersion));
    Translations::install(application, QLocale::system());

    // Started once, before the first window.
    UpdateController updates(HTTPTransport::shared(), UpdateFeed::address(BuildSettings::updateHost),
        std::string(BuildSettings::applicationVersion));
    updates.start();

    // Made only now that the application exists; a database that cannot be opened leaves it
    // failed, and the window then shows why.
    AppModel model;
    model.start();

    // Compose, account-setup and settings windows open through this, one per draft or target.
    WindowRegistry windows({}, {}, [&model, &windows] {
        return new SettingsView(
            model, [&windows](const AccountSetupTarget& target) { windows.openAccountSetup(target); });
    });
    MainWindow mainWindow(model);
    mainWindow.sidebar()->setOpenAccountSetup(
        [&windows](const AccountSetupTarget& target) { windows.openAccountSetup(target); });
    SettingsView::addCommand(mainWindow, [&windows] { windows.openSettings(); });
    QObject::connect(&updates, &UpdateController::noticeReady, &mainWindow, &MainWindow::showUpdateNotice);
    mainWindow.show();
    return QApplication::exec();
}
