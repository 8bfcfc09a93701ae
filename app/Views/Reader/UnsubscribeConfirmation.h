#pragma once

#include <QObject>
#include <QPointer>

class QMessageBox;
class QWidget;

namespace corvane {

class Unsubscribing;

// Asks before an unsubscribe by mail or by opening the list's page, while the model holds such a
// request: the first button confirms it, Cancel (or closing) dismisses it. Also hands a confirmed
// page to the user's browser. One per main window, parented to it. GUI thread.
class UnsubscribeConfirmation : public QObject {
    Q_OBJECT

public:
    UnsubscribeConfirmation(Unsubscribing& unsubscribing, QWidget* window);

    // The question showing; null while none is. For tests.
    QMessageBox* alert() const { return alert_; }

private:
    void refresh();

    Unsubscribing& unsubscribing_;
    QWidget* window_;
    QPointer<QMessageBox> alert_;
};

}  // namespace corvane
