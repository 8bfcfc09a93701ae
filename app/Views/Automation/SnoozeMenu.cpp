/*
 * Builds the snooze choices into a menu, either directly or through a submenu that refills itself
 * on opening. A preset or cancel entry acts on the snoozing model at once, whereas the custom
 * entry only posts a request for the picker. The button wraps the submenu, so every route ends in
 * the same entries.
 */
#include "Views/Automation/SnoozeMenu.h"

#include "App/AppModel.h"
#include "App/Automation/SnoozeMenuContent.h"
#include "Views/Icons.h"

#include <QMenu>
#include <QToolButton>

namespace corvane::SnoozeMenu {

// Appends to whatever the menu already holds, so a caller that reuses a menu has to clear it
// first.
void addItems(QMenu& menu, AppModel& model, const std::vector<std::int64_t>& ids)
{
    const std::optional<MailboxSelection>& selection = model.list().selection();
    // The cancel entry depends on the selected mailbox; with no selection the list counts as not
    // snoozed.
    const SnoozeMenuContent content = SnoozeMenuContent::make(model.context().clock()->now(),
        ZonedCalendar::current(), QLocale(), selection && selection->kind() == MailboxSelection::Kind::snoozed);
    Snoozing* snoozing = &model.snoozing();
    for (const SnoozeMenuContent::Entry& entry : content.presets) {
        QAction* action = menu.addAction(entry.text);
        action->setObjectName(QStringLiteral("snooze-") + QString::fromUtf8(SnoozePresets::rawValue(entry.preset)));
        // The ids and the date are copied into the action, so later changes to the message
        // selection do not alter what it snoozes.
        QObject::connect(action, &QAction::triggered, &menu,
            [snoozing, ids, date = entry.date] { snoozing->snooze(ids, date); });
    }
    menu.addSeparator();
    QAction* custom = menu.addAction(qtTrId("snooze.custom"));
    custom->setObjectName(QStringLiteral("snooze-custom"));
    QObject::connect(custom, &QAction::triggered, &menu,
        [commands = &model.commands(), ids] { commands->setSnoozePicker(SnoozeRequest{ids}); });
    if (content.offersCancel) {
        menu.addSeparator();
        QAction* cancel = menu.addAction(qtTrId("snooze.cancel"));
        cancel->setObjectName(QStringLiteral("snooze-cancel"));
        QObject::connect(cancel, &QAction::triggered, &menu, [snoozing, ids] { snoozing->unsnooze(ids); });
    }
}

QMenu* submenu(AppModel& model, std::function<std::vector<std::int64_t>()> ids, QWidget* parent)
{
    auto* menu = new QMenu(qtTrId("snooze.menu"), parent);
    menu->setObjectName(QStringLiteral("snoozeMenu"));
    menu->setIcon(Icons::icon(QStringLiteral("clock")));
    // The presets move with the clock: they are worked out when the menu opens.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, &model, ids = std::move(ids)] {
        menu->clear();
        addItems(*menu, model, ids());
    });
    return menu;
}

QToolButton* button(AppModel& model, std::function<std::vector<std::int64_t>()> ids, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("snooze"));
    button->setIcon(Icons::icon(QStringLiteral("clock")));
    button->setText(qtTrId("snooze.menu"));
    button->setToolTip(qtTrId("snooze.menu"));
    button->setPopupMode(QToolButton::InstantPopup);
    // The button is made the menu's parent because setMenu() does not take ownership; the menu is
    // then destroyed with it.
    button->setMenu(submenu(model, std::move(ids), button));
    return button;
}

}  // namespace corvane::SnoozeMenu
