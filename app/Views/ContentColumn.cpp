#include "Views/ContentColumn.h"

#include "App/AppModel.h"
#include "Views/Automation/ScheduledView.h"
#include "Views/MessageListView.h"

namespace corvane {

ContentColumn::ContentColumn(AppModel& model, MessageListView* messages, QWidget* parent)
    : QStackedWidget(parent)
    , model_(model)
    , messages_(messages)
    , scheduled_(new ScheduledView(model, this))
{
    setObjectName(QStringLiteral("contentColumn"));
    addWidget(messages_);
    addWidget(scheduled_);
    connect(messages_, &MessageListView::titleChanged, this, [this] { emit titleChanged(title()); });
    connect(&model_.list(), &ListSelection::selectionChanged, this, &ContentColumn::follow);
    follow();
}

QString ContentColumn::title() const
{
    return currentWidget() == scheduled_ ? scheduled_->title() : messages_->title();
}

void ContentColumn::follow()
{
    const auto& selection = model_.list().selection();
    const bool scheduled = selection && selection->kind() == MailboxSelection::Kind::scheduled;
    QWidget* page = scheduled ? static_cast<QWidget*>(scheduled_) : messages_;
    if (currentWidget() != page) {
        setCurrentWidget(page);
        emit titleChanged(title());
    }
}

}  // namespace corvane
