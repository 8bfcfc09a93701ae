#pragma once

#include <QWidget>

class QButtonGroup;
class QGridLayout;
class QLabel;

namespace corvane {

class AppContext;

// The shortcut pane: the choice between the default and the single-key style, written only when
// the user picks one, and a grid of the commands with their keys in the chosen style.
// GUI thread only.
class ShortcutSettingsView : public QWidget {
    Q_OBJECT

public:
    explicit ShortcutSettingsView(AppContext& context, QWidget* parent = nullptr);

private:
    // Shows the stored style: its button, its explanation and its grid.
    void showStyle();

    AppContext& context_;
    QButtonGroup* styles_;
    QLabel* explanation_;
    QWidget* grid_;
};

}  // namespace corvane
