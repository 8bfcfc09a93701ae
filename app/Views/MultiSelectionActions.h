#pragma once

#include <QWidget>

#include <cstdint>
#include <vector>

class QHBoxLayout;
class QLabel;
class QMenu;
class QPushButton;

namespace corvane {

class AppModel;

// The button row of the multi-selection pane: archive, delete, the read and flag toggles and,
// when the messages all belong to one account, a move menu; for several accounts a note in its
// place. Acts on its own ids, not on the model's selection.
class MultiSelectionActions : public QWidget {
    Q_OBJECT

public:
    MultiSelectionActions(AppModel& model, std::vector<std::int64_t> ids, QWidget* parent = nullptr);

    const std::vector<std::int64_t>& ids() const noexcept { return ids_; }
    void setIds(std::vector<std::int64_t> ids);
    // Reads the messages again: labels and the move menu follow them.
    void refresh();

private:
    QPushButton* button(const QString& text, const char* symbol, const char* name);

    AppModel* model_;
    std::vector<std::int64_t> ids_;
    QHBoxLayout* row_;
    QPushButton* read_;
    QPushButton* flag_;
    QPushButton* move_;
    QMenu* moveMenu_;
    QLabel* severalAccounts_;
};

}  // namespace corvane
