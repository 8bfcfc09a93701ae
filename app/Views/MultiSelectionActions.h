#pragma once

#include "CoreModel/MessageSummary.h"

#include <QWidget>

#include <vector>

class QHBoxLayout;
class QLabel;
class QMenu;
class QPushButton;

namespace corvane {

class MessageActions;

// The button row of the multi-selection pane: archive, delete, the read and flag toggles and,
// when the messages all belong to one account, a move menu; for several accounts a note in its
// place. Acts on the rows it was given, not on the model's selection.
class MultiSelectionActions : public QWidget {
    Q_OBJECT

public:
    MultiSelectionActions(MessageActions& actions, std::vector<MessageSummary> rows, QWidget* parent = nullptr);

    const std::vector<MessageSummary>& rows() const noexcept { return rows_; }
    // Labels and the move menu follow the rows.
    void setRows(std::vector<MessageSummary> rows);
    // Places the snooze menu's button after the flag toggle; it acts on its own ids.
    void setSnoozeButton(QWidget* snooze);

private:
    QPushButton* button(const QString& text, const char* symbol, const char* name);
    void refresh();

    MessageActions* actions_;
    std::vector<MessageSummary> rows_;
    QHBoxLayout* row_;
    QPushButton* read_;
    QPushButton* flag_;
    QPushButton* move_;
    QMenu* moveMenu_;
    QLabel* severalAccounts_;
};

}  // namespace corvane
