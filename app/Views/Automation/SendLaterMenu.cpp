/*
 * A tool button whose menu offers send times and passes the chosen one to the schedule service.
 * The entries are rebuilt each time the menu is about to open, because both the preset times and
 * the holding mode can change in between. A preset schedules directly, while the custom entry
 * opens a picker sheet that calls the same service on confirmation.
 */
#include "Views/Automation/SendLaterMenu.h"

#include "App/Automation/SendLaterPreset.h"
#include "App/Compose/ComposeSession.h"
#include "Platform/Clock.h"
#include "Views/Automation/DateTimePickerSheet.h"
#include "Views/Icons.h"

#include <QMenu>

namespace corvane {

SendLaterMenu::SendLaterMenu(ComposeSession& session, Services services, QWidget* parent)
    : QToolButton(parent)
    , session_(session)
    , services_(std::move(services))
{
    setObjectName(QStringLiteral("sendLaterMenu"));
    setText(qtTrId("scheduled.menu"));
    setToolTip(qtTrId("scheduled.menu"));
    setIcon(Icons::icon(QStringLiteral("clock.arrow.circlepath")));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setPopupMode(QToolButton::InstantPopup);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* menu = new QMenu(this);
    setMenu(menu);
    connect(menu, &QMenu::aboutToShow, this, &SendLaterMenu::rebuild);
    // The session drives the enabled state: each change it reports turns the button off or on
    // according to whether a send is running.
    connect(&session_, &ComposeSession::changed, this, [this] { setEnabled(!session_.isSending()); });
    rebuild();
}

// Asks for the session's present account each time. Without a mode service the answer is local.
ScheduledSend::Mode SendLaterMenu::mode() const
{
    return services_.mode ? services_.mode(session_.accountId()) : ScheduledSend::Mode::local;
}

void SendLaterMenu::rebuild()
{
    QMenu* entries = menu();
    // Clearing also deletes the old actions, which the menu owns, and their connections go with
    // them.
    entries->clear();
    const bool local = mode() == ScheduledSend::Mode::local;
    entries->addSection(local ? qtTrId("scheduled.mode.local") : qtTrId("scheduled.mode.provider"));
    const ZonedCalendar calendar = ZonedCalendar::current();
    for (const SendLaterPreset& preset : SendLaterPreset::all(services_.clock->now(), calendar)) {
        QAction* entry = entries->addAction(preset.label(calendar, QLocale()));
        entry->setObjectName(QString::fromLatin1(preset.title));
        // The date is captured as it was worked out on opening, so the entry schedules the time
        // its label showed, even if the menu stays open for a while.
        connect(entry, &QAction::triggered, this, [this, date = preset.date] { services_.schedule(date); });
    }
    QAction* custom = entries->addAction(qtTrId("scheduled.custom"));
    custom->setObjectName(QStringLiteral("scheduled.custom"));
    connect(custom, &QAction::triggered, this, &SendLaterMenu::showPicker);
}

// Reads the mode anew for the note, which is styled as a warning only when the mode is local. The
// clock service must be set, as it is used unchecked.
void SendLaterMenu::showPicker()
{
    const bool local = mode() == ScheduledSend::Mode::local;
    DateTimePickerSheet::Options options{
        .title = qtTrId("scheduled.pickTitle"),
        .note = local ? qtTrId("scheduled.mode.local.long") : qtTrId("scheduled.mode.provider.long"),
        .noteIsWarning = local,
        .confirm = qtTrId("scheduled.confirm"),
        .initial = SendLaterPreset::pickerStart(services_.clock->now(), ZonedCalendar::current()),
    };
    // The sheet belongs to the window and carries its own copy of the schedule function, so it
    // does not reach back into this button.
    auto* sheet = new DateTimePickerSheet(
        std::move(options), services_.clock, [schedule = services_.schedule](TimePoint date) { schedule(date); },
        window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

}  // namespace corvane
