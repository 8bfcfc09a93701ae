#pragma once

#include <QStackedWidget>

namespace corvane {

class AppModel;
class AttachmentLibraryView;
class MessageListView;
class ScheduledView;

// The main window's content column: the message list, the scheduled list while the scheduled
// mailbox is selected, or the attachment library while it (or a contact's attachments) is. The
// window title follows the page shown. GUI thread.
class ContentColumn : public QStackedWidget {
    Q_OBJECT

public:
    ContentColumn(AppModel& model, MessageListView* messages, AttachmentLibraryView* library, QWidget* parent = nullptr);

    ScheduledView* scheduled() const noexcept { return scheduled_; }
    // Whether the selection asks for the attachment library.
    bool showsAttachments() const;
    QString title() const;
    // Shows the page the selection asks for; the library observes its list only while shown.
    // Switching to or from the library clears the search text and the library's selection.
    void follow();

signals:
    void titleChanged(const QString& title);

private:
    AppModel& model_;
    MessageListView* messages_;
    AttachmentLibraryView* library_;
    ScheduledView* scheduled_;
};

}  // namespace corvane
