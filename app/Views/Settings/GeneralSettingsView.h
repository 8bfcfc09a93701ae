#pragma once

#include <QWidget>

namespace corvane {

class AppContext;

// The first settings pane: the program's version and build, how the display language is chosen,
// and the data folder with a button that shows it in the file manager. GUI thread only.
class GeneralSettingsView : public QWidget {
    Q_OBJECT

public:
    explicit GeneralSettingsView(AppContext& context, QWidget* parent = nullptr);

private:
    void showDataFolder();

    AppContext& context_;
};

}  // namespace corvane
