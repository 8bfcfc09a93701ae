#pragma once

#include "App/AppModel.h"
#include "Views/Accounts/AccountViews.h"

#include <QTabWidget>

#include <functional>

class QAction;

namespace corvane {

// The settings window's content: a tab view of the settings panes, each at one fixed size. So
// far it holds the accounts pane. GUI thread only.
class SettingsView : public QTabWidget {
    Q_OBJECT

public:
    static constexpr QSize paneSize{640, 520};

    SettingsView(AppModel& model, OpenAccountSetup openAccountSetup, QWidget* parent = nullptr);

    // The settings command, added to `window` so its key works there: the platform's preferences
    // key, or Ctrl+, where the platform has none.
    static QAction* addCommand(QWidget& window, std::function<void()> openSettings);
};

}  // namespace corvane
