#pragma once

#include <QStackedWidget>

namespace corvane {

class AppModel;
class MessageListView;
class ScheduledView;

// The main window's content column: the message list, or the scheduled list while the scheduled
// mailbox is selected. The window title follows the page shown. GUI thread.
class ContentColumn : public QStackedWidget {
    Q_OBJECT

public:
    ContentColumn(AppModel& model, MessageListView* messages, QWidget* parent = nullptr);

    ScheduledView* scheduled() const noexcept { return scheduled_; }
    QString title() const;

signals:
    void titleChanged(const QString& title);

private:
    void follow();

    AppModel& model_;
    MessageListView* messages_;
    ScheduledView* scheduled_;
};

}  // namespace corvane
