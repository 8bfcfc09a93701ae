#pragma once

#include "App/ClockTimer.h"
#include "App/Compose/PendingSend.h"
#include "Views/Reader/RoundedPanel.h"

class QLabel;
class QPushButton;

namespace corvane {

class AppModel;

// One send inside its undo window: for an immediate send the seconds left, counted down once a
// second on the model's clock; for a send-later message its time and how it is held. Undo
// withdraws the send and reopens the draft in its compose window; when the send could not be
// withdrawn no window opens. GUI thread; the model outlives it.
class UndoSendBanner : public RoundedPanel {
    Q_OBJECT

public:
    UndoSendBanner(AppModel& model, PendingSend pending, QWidget* parent = nullptr);

    const PendingSend& pending() const noexcept { return pending_; }
    QLabel* headline() const noexcept { return headline_; }
    QLabel* modeLine() const noexcept { return mode_; }
    QLabel* subjectLine() const noexcept { return subject_; }
    QPushButton* undoButton() const noexcept { return undo_; }
    // Ctrl+Shift+Z on the Undo button; one banner at a time carries it, or the key would be
    // ambiguous and do nothing.
    void setUndoKey(bool carries);

private:
    void tick();
    void undo();

    AppModel& model_;
    const PendingSend pending_;
    QLabel* headline_;
    QLabel* mode_;
    QLabel* subject_;
    QPushButton* undo_;
    ClockTimer ticks_;
};

}  // namespace corvane
