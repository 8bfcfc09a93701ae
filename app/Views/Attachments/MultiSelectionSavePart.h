#pragma once

#include "Views/Attachments/SaveFolderDialog.h"

#include <QWidget>

#include <cstdint>
#include <vector>

class QLabel;
class QPushButton;

namespace corvane {

class AppModel;

// The lower part of the pane for several selected messages: a button that saves all their
// attachments into a chosen folder, with a note on messages whose attachments are not known
// yet, or a line saying there is nothing to save. The counts are read again for each new
// selection; the button is off while a save job runs. GUI thread.
class MultiSelectionSavePart : public QWidget {
    Q_OBJECT

public:
    MultiSelectionSavePart(AppModel& model, ChooseSaveFolder chooseFolder, QWidget* parent = nullptr);

    void setMessageIds(std::vector<std::int64_t> messageIds);

private:
    void show(std::int64_t attachments, std::int64_t unfetched);
    void refreshEnabled();

    AppModel& model_;
    ChooseSaveFolder chooseFolder_;
    std::vector<std::int64_t> messageIds_;
    // Raised per selection; counts read for an earlier one are dropped.
    std::uint64_t generation_ = 0;
    QPushButton* save_;
    QLabel* unfetched_;
    QLabel* nothing_;
};

}  // namespace corvane
