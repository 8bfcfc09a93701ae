/*
 * Modal step before a save of attachments: it picks one target folder and passes it on together
 * with the message ids.
 */
#include "Views/SaveAllDialog.h"

#include "App/Reader/AttachmentSaving.h"

#include <QFileDialog>
#include <QStandardPaths>

namespace corvane {

void saveAllAttachments(QWidget* parent, AttachmentSaving& saving, std::vector<std::int64_t> messageIds)
{
    if (messageIds.empty() || saving.isBusy()) {
        return;
    }
    QFileDialog dialog(parent, qtTrId("attachments.saveAll.messageUnknown"),
        QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::Accept, qtTrId("attachments.saveAll.choose"));
    // An accepted dialog is still checked for a selection, because front() on an empty list is
    // undefined.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return;
    }
    // The ids are moved out, so messageIds must not be read after this call.
    saving.startSaveAll(std::move(messageIds), dialog.selectedFiles().front().toStdString());
}

}  // namespace corvane
