/*
 * Shows the compose session's follow-up delay on a button and changes it through a menu. No choice
 * is stored here: refresh() draws the button from the session whenever that reports a change, and
 * rebuild() fills the menu from it just before it opens. Entries write to the session.
 */
#include "Views/Automation/FollowUpMenu.h"

#include "App/Automation/DaysText.h"
#include "App/Automation/FollowUpChoice.h"
#include "App/Compose/ComposeSession.h"
#include "Automation/FollowUp.h"
#include "Views/Icons.h"

#include <QMenu>

namespace corvane {

FollowUpMenu::FollowUpMenu(ComposeSession& session, QWidget* parent)
    : QToolButton(parent)
    , session_(session)
{
    setObjectName(QStringLiteral("followUpMenu"));
    setToolTip(qtTrId("followup.help"));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setPopupMode(QToolButton::InstantPopup);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* menu = new QMenu(this);
    setMenu(menu);
    connect(menu, &QMenu::aboutToShow, this, &FollowUpMenu::rebuild);
    connect(&session_, &ComposeSession::changed, this, &FollowUpMenu::refresh);
    rebuild();
    refresh();
}

void FollowUpMenu::refresh()
{
    const FollowUpChoice choice{session_.followUpDays()};
    setText(choice.labelText(QLocale()));
    setIcon(Icons::icon(choice.labelSymbol()));
    setEnabled(!session_.isSending());
}

void FollowUpMenu::rebuild()
{
    QMenu* entries = menu();
    // Deletes the old actions that the menu owns, and their connections go with them, so repeated
    // openings do not pile up handlers.
    entries->clear();
    const FollowUpChoice choice{session_.followUpDays()};
    entries->addSection(qtTrId("followup.menu.header"));
    for (const int days : FollowUp::dayChoices) {
        QAction* entry = entries->addAction(DaysText{days, false}.text(QLocale()));
        entry->setObjectName(QStringLiteral("followUp%1").arg(days));
        entry->setCheckable(true);
        entry->setChecked(choice.isTicked(days));
        // Connected after setChecked(), or else ticking the current choice would already write to
        // the session. The lambda reads the session's days at the click, not those from when the
        // menu was built.
        connect(entry, &QAction::toggled, this,
            [this, days](bool on) { session_.setFollowUpDays(FollowUpChoice{session_.followUpDays()}.toggled(days, on)); });
    }
    if (choice.offersOff()) {
        QAction* off = entries->addAction(qtTrId("followup.off"));
        off->setObjectName(QStringLiteral("followUpOff"));
        connect(off, &QAction::triggered, this, [this] { session_.setFollowUpDays(std::nullopt); });
    }
}

}  // namespace corvane
