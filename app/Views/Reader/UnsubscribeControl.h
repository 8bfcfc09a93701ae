#pragma once

#include "CoreModel/Message.h"

#include <QLocale>
#include <QWidget>

class QHBoxLayout;

namespace corvane {

class Unsubscribing;

// The reader header's unsubscribe button for a message from a mailing list, or, once the user
// has left the sender's list, since when. Shows nothing for a message without a usable
// List-Unsubscribe header. Redraws itself as the unsubscribe runs. GUI thread.
class UnsubscribeControl : public QWidget {
    Q_OBJECT

public:
    UnsubscribeControl(
        Unsubscribing& unsubscribing, const Message& message, const QLocale& locale = QLocale(), QWidget* parent = nullptr);

private:
    void refresh();

    Unsubscribing& unsubscribing_;
    const Message message_;
    const QLocale locale_;
    QHBoxLayout* row_;
};

}  // namespace corvane
