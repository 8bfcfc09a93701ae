/*
 * Picks one of three stacked pages from the model's current selection. A selection change runs
 * follow(), which maps the selection to a page, cleans up for a switch to or from the library, and
 * then announces the title. title() reads the page on show, not the selection, so it changes only
 * with the switch.
 */
#include "Views/ContentColumn.h"

#include "App/AppModel.h"
#include "Views/Attachments/AttachmentLibraryView.h"
#include "Views/Automation/ScheduledView.h"
#include "Views/MessageListView.h"

namespace corvane {

ContentColumn::ContentColumn(AppModel& model, MessageListView* messages, AttachmentLibraryView* library, QWidget* parent)
    : QStackedWidget(parent)
    , model_(model)
    , messages_(messages)
    , library_(library)
    , scheduled_(new ScheduledView(model, this))
{
    setObjectName(QStringLiteral("contentColumn"));
    addWidget(messages_);
    addWidget(scheduled_);
    addWidget(library_);
    connect(messages_, &MessageListView::titleChanged, this, [this] { emit titleChanged(title()); });
    connect(&model_.list(), &ListSelection::selectionChanged, this, &ContentColumn::follow);
    follow();
}

bool ContentColumn::showsAttachments() const
{
    const std::optional<MailboxSelection>& selection = model_.list().selection();
    // A contact counts only while its attachments are the part on show; with no selection both
    // tests fail and the result is false.
    return selection && selection->kind() == MailboxSelection::Kind::contact
        ? model_.list().contactShowsAttachments()
        : selection && selection->kind() == MailboxSelection::Kind::attachments;
}

QString ContentColumn::title() const
{
    if (currentWidget() == library_) {
        return qtTrId("sidebar.attachments");
    }
    return currentWidget() == scheduled_ ? scheduled_->title() : messages_->title();
}

void ContentColumn::follow()
{
    const auto& selection = model_.list().selection();
    QWidget* page = messages_;
    if (showsAttachments()) {
        page = library_;
    } else if (selection && selection->kind() == MailboxSelection::Kind::scheduled) {
        page = scheduled_;
    }
    // Moving between two mailboxes of the same page stops here, which keeps the search text.
    if (currentWidget() == page) {
        return;
    }
    // Either way between the library and the messages, the search text and the library's choice
    // belong to the side being left.
    if (currentWidget() == library_ || page == library_) {
        model_.list().setSearchText({});
        library_->list()->clearSelection();
    }
    if (currentWidget() == library_) {
        library_->leave();
    }
    // leave() has run while the library was still current, and enter() waits until it is; the
    // title goes last because it depends on the current page.
    setCurrentWidget(page);
    if (page == library_) {
        library_->enter();
    }
    emit titleChanged(title());
}

}  // namespace corvane
