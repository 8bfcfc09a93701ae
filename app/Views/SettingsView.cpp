#include "Views/SettingsView.h"

#include <QAction>
#include <QKeySequence>

namespace corvane {

SettingsView::SettingsView(AppModel& model, OpenAccountSetup openAccountSetup, QWidget* parent)
    : QTabWidget(parent)
{
    setObjectName(QStringLiteral("settings"));
    setWindowTitle(qtTrId("settings.windowTitle"));
    addTab(new AccountsSettingsView(model, std::move(openAccountSetup), this), qtTrId("settings.accounts"));
    setFixedSize(paneSize);
}

QAction* SettingsView::addCommand(QWidget& window, std::function<void()> openSettings)
{
    auto* action = new QAction(qtTrId("menu.settings"), &window);
    action->setObjectName(QStringLiteral("settingsCommand"));
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Preferences);
    if (keys.isEmpty()) {
        keys << QKeySequence(Qt::CTRL | Qt::Key_Comma);
    }
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(action, &QAction::triggered, &window, [open = std::move(openSettings)] {
        if (open) {
            open();
        }
    });
    window.addAction(action);
    return action;
}

}  // namespace corvane
