#pragma once

#include "Views/MainWindow.h"
#include "Views/WindowRegistry.h"

namespace corvane {

class AppModel;

// The main window and the windows it opens (account setup, settings), wired to the one model:
// the add-account entries and the accounts pane open setup windows through the registry, and a
// setup window works with the model's account-setup services.
//
// GUI thread only; the model outlives it.
class ApplicationWindows {
public:
    explicit ApplicationWindows(AppModel& model);

    MainWindow& mainWindow() noexcept { return mainWindow_; }
    WindowRegistry& registry() noexcept { return registry_; }

private:
    WindowRegistry registry_;
    MainWindow mainWindow_;
};

}  // namespace corvane
