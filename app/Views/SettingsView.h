#pragma once

#include "App/AppModel.h"
#include "Views/Accounts/AccountViews.h"

#include <QTabWidget>

#include <array>

namespace corvane {

// The settings window's content: ten tabs in a fixed order, each with its title and symbol, every
// one shown at the same fixed size. A tab whose pane is not built yet shows the placeholder panel
// with its own title and symbol. GUI thread only.
class SettingsView : public QTabWidget {
    Q_OBJECT

public:
    static constexpr QSize paneSize{640, 520};

    // The tabs in order: the title's localisation key and the symbol.
    struct Tab {
        const char* title;
        const char* symbol;
    };
    static const std::array<Tab, 10>& tabs();

    SettingsView(AppModel& model, OpenAccountSetup openAccountSetup, QWidget* parent = nullptr);
};

}  // namespace corvane
