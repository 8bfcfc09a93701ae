/*
 * Shows the scheduled sends as a column of rows, or a placeholder page when there are none.
 * Showing the view starts a live query whose values arrive in showItems, which rebuilds every row;
 * hiding it drops the query but keeps the last items. Changes in the scheduled count or the
 * context's state start the query afresh. Row buttons call the model, and the list changes only
 * when the query delivers a new value.
 */
#include "Views/Automation/ScheduledView.h"

#include "App/AppModel.h"
#include "App/Automation/ScheduledRowContent.h"
#include "Views/Automation/DateTimePickerSheet.h"
#include "Views/Automation/ScheduledRow.h"
#include "Views/DesignTokens.h"
#include "Views/Icons.h"
#include "Views/PlainLabel.h"

#include <QLabel>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace corvane {

namespace {

// The stretches above and below the texts keep them vertically centred.
QWidget* placeholder()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("scheduledEmpty"));
    auto* column = new QVBoxLayout(page);
    column->addStretch(1);
    auto* symbol = new PlainLabel;
    symbol->setPixmap(Icons::tinted(QStringLiteral("clock.arrow.circlepath"),
        DesignTokens::color(CVColor::textSecondary)).pixmap(40, 40));
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    auto* title = new PlainLabel(qtTrId("scheduled.empty"));
    QFont font = title->font();
    font.setPointSizeF(font.pointSizeF() * 1.2);
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    column->addWidget(title, 0, Qt::AlignHCenter);
    auto* detail = new PlainLabel(qtTrId("scheduled.empty.detail"));
    detail->setWordWrap(true);
    detail->setAlignment(Qt::AlignHCenter);
    detail->setStyleSheet(QStringLiteral("color: %1;").arg(DesignTokens::color(CVColor::textSecondary).name()));
    column->addWidget(detail);
    column->addStretch(1);
    return page;
}

}  // namespace

// Page order matters: the placeholder is added first and the scroll area second, and showItems
// switches between them by index.
ScheduledView::ScheduledView(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
{
    setObjectName(QStringLiteral("scheduledList"));
    pages_ = new QStackedLayout(this);
    placeholder_ = placeholder();
    pages_->addWidget(placeholder_);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    list_ = new QWidget;
    rowColumn_ = new QVBoxLayout(list_);
    rowColumn_->setContentsMargins(4, 4, 4, 4);
    // This trailing stretch holds the rows at the top and stays the last layout item; showItems
    // inserts before it.
    rowColumn_->addStretch(1);
    scroll->setWidget(list_);
    pages_->addWidget(scroll);
    // Having a query means the view is being shown and a read has started, so a hidden view
    // ignores count changes.
    connect(&model_.sidebar(), &SidebarState::scheduledCountChanged, this, [this] {
        if (query_) {
            observe();
        }
    });
    // Tests visibility rather than the query, because a view shown before the store was ready has
    // no query yet and gets its first one here.
    connect(&model_.context(), &AppContext::stateChanged, this, [this] {
        if (isVisible()) {
            observe();
        }
    });
    // The items are still empty, so this selects the placeholder until the first value arrives.
    showItems(items_);
}

ScheduledView::~ScheduledView() = default;

QString ScheduledView::title() const
{
    return qtTrId("sidebar.scheduled");
}

void ScheduledView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    observe();
}

void ScheduledView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    query_.reset();
}

void ScheduledView::observe()
{
    // A store that is not ready leaves the list as it is.
    auto query = model_.scheduledSends().scheduledItems();
    if (!query) {
        return;
    }
    // Replacing the pointer destroys the previous query, so one query at most is held by the view.
    query_ = std::move(query);
    query_->onValue(this, [this](const std::vector<ScheduledSend::Item>& items) { showItems(items); });
}

// Looks only at direct children of the list widget, which is where showItems puts the rows.
std::vector<ScheduledRow*> ScheduledView::rows() const
{
    const QList<ScheduledRow*> found = list_->findChildren<ScheduledRow*>(Qt::FindDirectChildrenOnly);
    return {found.begin(), found.end()};
}

bool ScheduledView::showsPlaceholder() const
{
    return pages_->currentWidget() == placeholder_;
}

void ScheduledView::showItems(const std::vector<ScheduledSend::Item>& items)
{
    items_ = items;
    // Deleted at once rather than later, so rows() cannot return stale rows next to the new ones.
    // Qt takes a deleted widget out of its layout, which leaves just the stretch.
    for (ScheduledRow* row : rows()) {
        delete row;
    }
    const ZonedCalendar calendar = ZonedCalendar::current();
    ScheduledSends* sends = &model_.scheduledSends();
    for (const ScheduledSend::Item& item : items_) {
        const ScheduledRowContent content
            = ScheduledRowContent::make(item, model_.sidebar().account(item.accountId), calendar, QLocale());
        // Each callback holds its own copy of the item, since items_ is replaced by the next
        // value.
        auto* row = new ScheduledRow(content,
            {[sends, item] { sends->sendScheduledNow(item); }, [this, item] { reschedule(item); },
                [sends, item] { sends->cancelScheduled(item); }},
            list_);
        // Inserts just before the stretch: with no rows the count is 1 and the index 0, with one
        // row the count is 2 and the index 1. This keeps the order of the items.
        rowColumn_->insertWidget(rowColumn_->count() - 1, row);
    }
    pages_->setCurrentIndex(items_.empty() ? 0 : 1);
}

void ScheduledView::reschedule(const ScheduledSend::Item& item)
{
    ScheduledSends* sends = &model_.scheduledSends();
    auto* sheet = new DateTimePickerSheet(
        {.title = qtTrId("scheduled.reschedule"), .note = std::nullopt, .noteIsWarning = false,
            .confirm = qtTrId("picker.confirm"), .initial = item.sendAt},
        model_.context().clock(), [sends, item](DateTimePickerSheet::TimePoint to) { sends->reschedule(item, to); },
        window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

}  // namespace corvane
