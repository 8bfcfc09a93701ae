/*
 * Edits one point in time through a calendar and a time field and passes it to a callback when
 * confirmed. date_ is the value that counts, and the widgets only present it. display() fills the
 * widgets with showing_ set, edited() carries the user's changes back into date_, and refresh()
 * tests date_ against the clock, on a timer and after each edit. The callback is reached only
 * through pick(), which runs refresh() first.
 */
#include "Views/Automation/DateTimePickerSheet.h"

#include "App/Automation/PickerRule.h"
#include "Platform/Clock.h"
#include "Views/Automation/LocalTime.h"
#include "Views/DesignTokens.h"
#include "Views/Icons.h"
#include "Views/PlainLabel.h"

#include <QCalendarWidget>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace corvane {

namespace {

// The note with its symbol, wrapping at full height.
QWidget* noteRow(const QString& text, bool warning, QLabel*& label)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(QMargins());
    const QColor colour = DesignTokens::color(warning ? CVColor::statusWarning : CVColor::textSecondary);
    auto* symbol = new PlainLabel;
    const QString name = warning ? QStringLiteral("exclamationmark.triangle") : QStringLiteral("info.circle");
    symbol->setObjectName(name);
    symbol->setPixmap(Icons::tinted(name, colour).pixmap(14, 14));
    layout->addWidget(symbol, 0, Qt::AlignTop);
    // Handed back through the reference parameter so that the sheet can keep the text label while
    // the row owns it through the layout.
    label = new PlainLabel(text);
    label->setObjectName(QStringLiteral("note"));
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
    layout->addWidget(label, 1);
    return row;
}

}  // namespace

DateTimePickerSheet::DateTimePickerSheet(
    Options options, std::shared_ptr<const Clock> clock, std::function<void(TimePoint)> onPick, QWidget* parent)
    : QDialog(parent)
    , clock_(std::move(clock))
    , onPick_(std::move(onPick))
    , date_(options.initial)
{
    setObjectName(QStringLiteral("dateTimePicker"));
    setWindowTitle(options.title);
    setModal(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(static_cast<int>(CVSpace::s4));
    auto* title = new PlainLabel(options.title);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.15);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    column->addWidget(title);

    calendar_ = new QCalendarWidget;
    calendar_->setAccessibleName(qtTrId("picker.date"));
    calendar_->setGridVisible(false);
    column->addWidget(calendar_);
    time_ = new QTimeEdit;
    time_->setDisplayFormat(QLocale().timeFormat(QLocale::ShortFormat));
    time_->setAccessibleName(qtTrId("picker.date"));
    column->addWidget(time_, 0, Qt::AlignLeft);
    // Without a note no row is built and note_ stays null, so callers of note() must expect null.
    if (options.note) {
        column->addWidget(noteRow(*options.note, options.noteIsWarning, note_));
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(qtTrId("picker.cancel"));
    cancel->setObjectName(QStringLiteral("cancel"));
    // Buttons in a QDialog are auto-default unless told otherwise; with that left on, Return would
    // press cancel while it has the focus instead of confirm.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    confirm_ = new QPushButton(options.confirm);
    confirm_->setObjectName(QStringLiteral("confirm"));
    confirm_->setDefault(true);
    connect(confirm_, &QPushButton::clicked, this, &DateTimePickerSheet::pick);
    buttons->addWidget(confirm_);
    column->addLayout(buttons);
    setFixedWidth(380);

    // Only shows the value: date_ keeps options.initial exactly, seconds included, until an edit
    // or setDate() replaces it.
    display(date_);
    connect(calendar_, &QCalendarWidget::selectionChanged, this, &DateTimePickerSheet::edited);
    connect(time_, &QTimeEdit::timeChanged, this, &DateTimePickerSheet::edited);
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &DateTimePickerSheet::refresh);
    timer->start(1000);
    // Sets the button and the earliest day right away; the timer would do so only after the first
    // second.
    refresh();
}

void DateTimePickerSheet::setDate(TimePoint date)
{
    display(date);
    // display() is silent, so the value has to be read back here. 09:00:30 is stored as 09:00:00,
    // and a day before the calendar's minimum as that minimum.
    edited();
}

void DateTimePickerSheet::display(TimePoint date)
{
    // The two widgets change one after the other, each with its own signal. Going from Monday
    // 08:00 to Tuesday 17:00, the first signal would otherwise store Tuesday 08:00 in date_.
    showing_ = true;
    const QDateTime shown = LocalTime::shown(date);
    calendar_->setSelectedDate(shown.date());
    time_->setTime(QTime(shown.time().hour(), shown.time().minute()));
    showing_ = false;
}

void DateTimePickerSheet::edited()
{
    if (showing_) {
        return;
    }
    date_ = LocalTime::timePoint(QDateTime(calendar_->selectedDate(), time_->time()));
    refresh();
}

void DateTimePickerSheet::refresh()
{
    // Days before today cannot be chosen; the lower bound moves with the clock. Moving it is no
    // choice of the user's: a past time stays past until one is made.
    showing_ = true;
    // After midnight this can move the selection from yesterday to today and emit
    // selectionChanged. With showing_ set, edited() ignores that, and date_ keeps yesterday's
    // time, which is what the next check looks at.
    calendar_->setMinimumDate(LocalTime::shown(clock_->now()).date());
    showing_ = false;
    confirm_->setEnabled(canConfirmPick(date_, clock_->now()));
}

void DateTimePickerSheet::pick()
{
    // The last timer run may be up to a second ago, so the time can have passed while the button
    // still looked enabled.
    refresh();
    if (!confirm_->isEnabled()) {
        return;
    }
    // Closed first: what the pick starts may close the window beneath.
    const TimePoint picked = date_;
    // With both values in locals, nothing after accept() reads a member, which matters if closing
    // leads to the sheet being destroyed.
    const auto onPick = onPick_;
    accept();
    // An empty callback is allowed and the sheet just closes; calling an empty std::function would
    // throw.
    if (onPick) {
        onPick(picked);
    }
}

}  // namespace corvane
