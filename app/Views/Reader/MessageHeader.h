#pragma once

#include "CoreModel/Message.h"

#include <QLocale>
#include <QWidget>

#include <functional>

class QHBoxLayout;

namespace corvane {

// The header of the message the reader shows: the subject, the sender with the reader's own
// controls at the end of its line (the unsubscribe control), the reader's banners under it (the
// automation banners), the snooze mark, the To and Cc rows (present only when they hold addresses;
// Bcc and Reply-To are never shown) and the date. Address rows wrap over as many lines as they need
// and are never cut. The snooze mark's cancel button calls `cancelSnooze`; the mark goes only when
// the message no longer is snoozed. The contact button beside the sender calls `showContact`. GUI
// thread.
class MessageHeader : public QWidget {
    Q_OBJECT

public:
    // Widgets the header places but does not make; it takes them as its children, nothing for none.
    struct Placed {
        QWidget* fromLineEnd = nullptr;
        QWidget* belowFrom = nullptr;
    };

    MessageHeader(const Message& message, std::function<void()> cancelSnooze, std::function<void()> showContact,
        Placed placed, const QLocale& locale = QLocale(), QWidget* parent = nullptr);

private:
    // A labelled row whose value is shown verbatim and selectable; `name` names it for tests.
    QHBoxLayout* addLine(const QString& label, const char* name, const QString& value);
};

}  // namespace corvane
