/*
 * Lets the user edit a date and a time and accepts them only if they lie after the given clock's
 * now. The two input widgets hold the only copy of the time: setChosen() writes it to them and
 * chosen() reads it back. updateConfirm() compares that value with the clock and switches the
 * confirm button; it runs on edits, on a timer and again in confirm().
 */
#include "Views/Automation/CustomSnoozeSheet.h"

#include "App/Automation/SnoozeMenuContent.h"
#include "Views/Automation/LocalTime.h"
#include "Views/Automation/SheetButtons.h"
#include "Views/Icons.h"
#include "Views/PlainLabel.h"
#include "Views/Reader/ReaderStyle.h"
#include "Views/Settings/SettingsForm.h"

#include <QCalendarWidget>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace corvane {

CustomSnoozeSheet::CustomSnoozeSheet(std::shared_ptr<const Clock> clock, TimePoint initial, QWidget* parent)
    : QDialog(parent)
    , clock_(std::move(clock))
    , calendar_(new QCalendarWidget(this))
    , time_(new QTimeEdit(this))
    , confirm_(new QPushButton(qtTrId("snooze.confirm"), this))
{
    setObjectName(QStringLiteral("customSnoozeSheet"));
    setWindowTitle(qtTrId("snooze.pickTitle"));
    setFixedWidth(width);
    Icons::ensureTheme();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);

    auto* title = new PlainLabel(qtTrId("snooze.pickTitle"), this);
    QFont font = title->font();
    font.setPointSizeF(font.pointSizeF() * 1.15);
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    column->addWidget(title);

    calendar_->setObjectName(QStringLiteral("date"));
    calendar_->setAccessibleName(qtTrId("picker.date"));
    calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    column->addWidget(calendar_);
    time_->setObjectName(QStringLiteral("time"));
    time_->setDisplayFormat(SnoozeMenuContent::hourMinuteFormat(QLocale()));
    column->addWidget(time_, 0, Qt::AlignLeft);

    auto* note = new QWidget(this);
    auto* noteRow = new QHBoxLayout(note);
    noteRow->setContentsMargins(QMargins());
    auto* info = new PlainLabel(note);
    const int side = fontMetrics().height();
    info->setPixmap(Icons::icon(QStringLiteral("info.circle")).pixmap(side, side));
    noteRow->addWidget(info, 0, Qt::AlignTop);
    noteRow->addWidget(SettingsForm::note(qtTrId("snooze.localNote"), note), 1);
    column->addWidget(note);

    confirm_->setObjectName(QStringLiteral("confirm"));
    connect(confirm_, &QPushButton::clicked, this, &CustomSnoozeSheet::confirm);
    column->addLayout(sheetButtons(*this, confirm_));

    // Comes before the connections, so filling the widgets sends no updates for a half-set time;
    // setChosen() sets the button's state itself at the end.
    setChosen(initial);
    connect(calendar_, &QCalendarWidget::selectionChanged, this, &CustomSnoozeSheet::updateConfirm);
    connect(time_, &QTimeEdit::timeChanged, this, &CustomSnoozeSheet::updateConfirm);
    auto* tick = new QTimer(this);
    connect(tick, &QTimer::timeout, this, &CustomSnoozeSheet::updateConfirm);
    tick->start(1000);
}

CustomSnoozeSheet::TimePoint CustomSnoozeSheet::chosen() const
{
    // Built from hour and minute only, so seconds are dropped: 14:30:45 becomes 14:30:00. As the
    // time must be strictly later than now, at 14:30:20 the choice 14:30 is refused and 14:31 is
    // the first one accepted.
    const QDateTime shown(calendar_->selectedDate(), QTime(time_->time().hour(), time_->time().minute()));
    return TimePoint(std::chrono::milliseconds(shown.toMSecsSinceEpoch()));
}

void CustomSnoozeSheet::setChosen(TimePoint time)
{
    const QDateTime shown = LocalTime::shown(time);
    // Days before today cannot be picked; today's earlier hours are refused by the confirm rule.
    calendar_->setMinimumDate(LocalTime::shown(clock_->now()).date());
    // The calendar moves a date before its minimum up to that minimum, so yesterday 18:00 shows as
    // today 18:00, and whether it can be confirmed depends on the hour now.
    calendar_->setSelectedDate(shown.date());
    time_->setTime(shown.time());
    updateConfirm();
}

void CustomSnoozeSheet::confirm()
{
    // The button's state can be a second old, and this method is public and may be called without
    // a click, so the state is worked out anew before it decides.
    updateConfirm();
    if (confirm_->isEnabled()) {
        accept();
    }
}

void CustomSnoozeSheet::updateConfirm()
{
    confirm_->setEnabled(chosen() > clock_->now());
}

}  // namespace corvane
