#pragma once

#include "Views/MainWindow.h"
#include "Views/ProgramCommands.h"
#include "Views/UnreadBadge.h"
#include "Views/WindowRegistry.h"

#include <cstdint>
#include <functional>

namespace corvane {

class AppModel;

// The main window and the windows it opens (account setup, settings), wired to the one model and
// to the program's commands (quit, preferences, about) in each window's menu bar:
// the add-account entries and the accounts pane open setup windows through the registry, and a
// setup window works with the model's account-setup services. The unread count goes to the
// desktop's launcher on the session bus.
//
// GUI thread only; the model outlives it.
class ApplicationWindows {
public:
    // `endProgram` ends the event loop once Quit has closed every window.
    ApplicationWindows(AppModel& model, std::function<void()> endProgram);

    MainWindow& mainWindow() noexcept { return mainWindow_; }
    WindowRegistry& registry() noexcept { return registry_; }
    // What the menu bars' check-for-updates entry runs, in every window.
    void setCheckForUpdates(std::function<void()> check) { checkForUpdates_ = std::move(check); }

private:
    void checkForUpdates() const;
    // A draft's window content, with its menu bar.
    QWidget* composeWindow(AppModel& model, std::int64_t draftId);

    std::function<void()> checkForUpdates_;
    WindowRegistry registry_;
    ProgramCommands program_;
    MainWindow mainWindow_;
    UnreadBadge unreadBadge_;
};

}  // namespace corvane
