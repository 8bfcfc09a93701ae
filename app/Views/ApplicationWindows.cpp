/*
 * Ties the main window, the compose, setup and settings windows and the program's commands
 * together through one registry. The registry is given a factory for each kind of secondary
 * window, and the sidebar, the draft starter and the menus ask it to open them. The callbacks
 * capture this object, so it has to stay in place and outlive the windows that use them.
 */
#include "Views/ApplicationWindows.h"

#include "App/AppModel.h"

#include <QLayout>
#include "Views/Accounts/AccountSetupView.h"
#include "Views/Compose/ComposeWindow.h"
#include "Views/MenuBar.h"
#include "Views/SettingsView.h"
#include "Views/SidebarView.h"

namespace corvane {

// The registry is built before the commands and the main window, yet its factories use the
// commands: they may only run once construction is over. In destruction the main window goes
// before the commands and the registry it refers to.
ApplicationWindows::ApplicationWindows(AppModel& model, std::function<void()> endProgram)
    : registry_([this, &model](std::int64_t draftId) { return composeWindow(model, draftId); },
        // The windows without a menu bar still quit with Ctrl+Q.
        [this, setup = AccountSetupView::content(model)](const AccountSetupTarget& target) {
            QWidget* content = setup(target);
            program_.addQuitKey(*content);
            return content;
        },
        [this, &model] {
            auto* settings = new SettingsView(
                model, [this](const AccountSetupTarget& target) { registry_.openAccountSetup(target); });
            program_.addQuitKey(*settings);
            return settings;
        })
    , program_([this] { registry_.openSettings(); }, std::move(endProgram))
    , mainWindow_(model)
    , unreadBadge_(model.sidebar(), QDBusConnection::sessionBus())
{
    registry_.setMainWindow(&mainWindow_);
    model.draftStarter().setOpenWindow([this](std::int64_t draftId) { registry_.openCompose(draftId); });
    // A scheduled send withdrawn from the scheduled list comes back to be edited.
    QObject::connect(&model.scheduledSends(), &ScheduledSends::draftReturned, &mainWindow_,
        [this](std::int64_t draftId) { registry_.openCompose(draftId); });
    mainWindow_.sidebar()->setOpenAccountSetup(
        [this](const AccountSetupTarget& target) { registry_.openAccountSetup(target); });
    mainWindow_.commandsMenu()->setCheckForUpdates([this] { checkForUpdates(); });
    mainWindow_.commandsMenu()->setProgramCommands(&program_);
}

// The menus call this method and not a copy of the callback, so a callback set after a window was
// opened still takes effect there. Until one is set, the entry does nothing.
void ApplicationWindows::checkForUpdates() const
{
    if (checkForUpdates_) {
        checkForUpdates_();
    }
}

QWidget* ApplicationWindows::composeWindow(AppModel& model, std::int64_t draftId)
{
    auto* window = new ComposeWindow(model, draftId);
    window->setOpenSettings([this] { registry_.openSettings(); });
    // Every window has the menu bar; here Ctrl+K opens this draft's template picker.
    auto* menu = new MenuBar(model, window, [window] { window->openTemplatePicker(); });
    menu->setCheckForUpdates([this] { checkForUpdates(); });
    menu->setProgramCommands(&program_);
    // As the layout's menu bar, the menu sits above the window's content without being one of its
    // rows.
    window->layout()->setMenuBar(menu);
    return window;
}

}  // namespace corvane
