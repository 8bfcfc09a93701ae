#pragma once

#include "Attachments/AttachmentItem.h"
#include "Views/Attachments/SaveFolderDialog.h"

#include <QPointer>
#include <QWidget>

#include <vector>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace corvane {

class AppModel;
class AttachmentPreview;

// The detail column beside the attachment library: a placeholder with nothing selected, one
// attachment described with its preview, save and show-message buttons, or the count and total
// size of several with one save button. It also opens the library's preview of the quarantined
// copy inside the program. GUI thread.
class AttachmentDetailView : public QWidget {
    Q_OBJECT

public:
    AttachmentDetailView(AppModel& model, ChooseSaveFolder chooseFolder, QWidget* parent = nullptr);

    // The selected rows in list order.
    void setSelected(std::vector<AttachmentItem> selected);
    const std::vector<AttachmentItem>& selected() const noexcept { return selected_; }
    // The open preview of the library, if any.
    AttachmentPreview* preview() const;

private:
    QWidget* singleView(const AttachmentItem& item);
    QWidget* severalView();
    void rebuild();
    void refreshState();
    void showPreview();
    void save(std::vector<Attachment> attachments);

    AppModel& model_;
    ChooseSaveFolder chooseFolder_;
    std::vector<AttachmentItem> selected_;
    QStackedWidget* pages_;
    QWidget* current_ = nullptr;
    // Parts of the current page that follow the model's preview and save state.
    QPointer<QWidget> loading_;
    QPointer<QWidget> failed_;
    QPointer<QPushButton> saveSeveral_;
    QPointer<AttachmentPreview> preview_;
};

}  // namespace corvane
