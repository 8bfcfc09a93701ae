#pragma once

#include "Platform/Clock.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace corvane {

class AppContext;
class Commands;
class FolderActions;

// The single-key style ("shortcutStyle" = "gmail"): plain keys typed in the main window run
// commands through the dispatcher ("e" archives, "j" steps down, "g" then "i" goes to the inbox).
// The window's key filter hands each key here with what it knows of the window; this decides,
// keeps the "g" prefix on the model's clock, and runs the command. The style is read on every
// key, so a change of the setting takes effect with the next one.
//
// GUI thread only.
class GmailKeyMonitor : public QObject {
    Q_OBJECT

public:
    // A "g" waits this long for its second key; at this age or older it is dropped.
    static constexpr Clock::Duration prefixTimeout = std::chrono::milliseconds(1500);

    // Where the key would go, as the window sees it.
    struct Focus {
        // A sheet or dialog of the main window is open.
        bool sheetAttached = false;
        // The focused widget edits text.
        bool textFocused = false;
    };

    GmailKeyMonitor(
        const AppContext& context, Commands& commands, const FolderActions& folders, QObject* parent = nullptr);

    // True the first time only: the caller then installs its key filter, which stays as long as
    // this monitor (for the life of the program).
    bool install();

    // The main window the keys count in, handed over by that window whenever it is shown; held
    // weakly, so no key is taken once it is gone.
    QObject* window() const { return window_.data(); }
    void setWindow(QObject* window) { window_ = window; }

    // Decides on one key typed in the main window and runs its command; true when the key is
    // used and must go no further. Keys with Control, Alt or Meta held, keys while the palette,
    // a sheet or a text field has them, and keys in the default style are never taken and leave
    // the prefix alone.
    bool handleKey(const QString& characters, Qt::KeyboardModifiers modifiers, const Focus& focus);

    // "g" while it waits for its second key (also when it is already too old to count).
    const std::optional<QString>& pending() const noexcept { return pending_; }

private:
    const AppContext& context_;
    Commands& commands_;
    const FolderActions& folders_;
    bool installed_ = false;
    QPointer<QObject> window_;
    std::optional<QString> pending_;
    Clock::TimePoint pendingAt_ = Clock::distantPast;
};

}  // namespace corvane
