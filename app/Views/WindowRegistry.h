#pragma once

#include "App/Accounts/AccountSetupTarget.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>

namespace corvane {

// The application's secondary windows: one compose window per draft id, one account-setup window
// per target and one settings window. Asking for a window that is open brings it to the front
// instead of opening a second one.
//
// Each window is a top-level widget that deletes itself when closed; the registry forgets it
// then. GUI thread only.
class WindowRegistry : public QObject {
    Q_OBJECT

public:
    // Each builds a window's content; the registry makes the window around it.
    using ComposeContent = std::function<QWidget*(std::int64_t draftId)>;
    using AccountSetupContent = std::function<QWidget*(const AccountSetupTarget& target)>;
    using SettingsContent = std::function<QWidget*()>;

    static constexpr QSize composeSize{720, 600};

    // Without content builders the windows get an empty body.
    explicit WindowRegistry(ComposeContent compose = {}, AccountSetupContent accountSetup = {},
        SettingsContent settings = {}, QObject* parent = nullptr);
    // Closes every window still open.
    ~WindowRegistry() override;

    // The window the account-setup and settings windows open over: each new one gets it as its
    // transient parent (the window manager keeps it above and with it) and is centred on it.
    void setMainWindow(QWidget* window) { mainWindow_ = window; }

    QWidget* openCompose(std::int64_t draftId);
    QWidget* openAccountSetup(const AccountSetupTarget& target = {});
    QWidget* openSettings();

private:
    // Shows `window` at the front and returns it.
    static QWidget* present(QWidget* window);
    // A top-level window holding `content`, or an empty body when there is none; over the main
    // window when `overMain` and there is one.
    QWidget* makeWindow(QWidget* content, bool overMain) const;
    // Centres a new window on the main window (or its screen), once its size is known, and keeps
    // it wholly inside the screen's free area, smaller than it would be where that is too small.
    void placeOnScreen(QWidget* window) const;

    ComposeContent composeContent_;
    AccountSetupContent accountSetupContent_;
    SettingsContent settingsContent_;
    std::map<std::int64_t, QPointer<QWidget>> composeWindows_;
    std::map<AccountSetupTarget, QPointer<QWidget>> accountSetupWindows_;
    QPointer<QWidget> settingsWindow_;
    QPointer<QWidget> mainWindow_;
};

}  // namespace corvane
