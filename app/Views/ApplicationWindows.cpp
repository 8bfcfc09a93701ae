#include "Views/ApplicationWindows.h"

#include "App/AppModel.h"
#include "Views/Accounts/AccountSetupView.h"
#include "Views/Compose/ComposeWindow.h"
#include "Views/SettingsView.h"
#include "Views/SidebarView.h"

namespace corvane {

ApplicationWindows::ApplicationWindows(AppModel& model)
    : registry_([&model](std::int64_t draftId) { return new ComposeWindow(model, draftId); },
        AccountSetupView::content(model),
        [this, &model] {
            return new SettingsView(
                model, [this](const AccountSetupTarget& target) { registry_.openAccountSetup(target); });
        })
    , mainWindow_(model)
{
    registry_.setMainWindow(&mainWindow_);
    model.draftStarter().setOpenWindow([this](std::int64_t draftId) { registry_.openCompose(draftId); });
    mainWindow_.sidebar()->setOpenAccountSetup(
        [this](const AccountSetupTarget& target) { registry_.openAccountSetup(target); });
    SettingsView::addCommand(mainWindow_, [this] { registry_.openSettings(); });
}

}  // namespace corvane
