/*
 * Asks for a target folder and hands it to the saving object. save() and saveAll() share one
 * order: refuse empty input or a busy job, ask, then start only if a folder came back. save()
 * takes its chooser as a parameter, so the dialog can be replaced, while saveAll() opens this
 * file's dialog directly.
 */
#include "Views/Attachments/SaveFolderDialog.h"

#include "App/LocaleNumber.h"
#include "App/Reader/AttachmentSaving.h"
#include "Views/Attachments/DownloadFolder.h"

#include <QFileDialog>

namespace corvane::SaveFolderDialog {

std::optional<std::filesystem::path> choose(QWidget* parent, std::optional<std::size_t> count)
{
    const QString title = count ? qtTrId("attachments.saveAll.panel ").arg(localeNumber(*count))
                                : qtTrId("attachments.saveAll.messageUnknown");
    QFileDialog dialog(parent, title, DownloadFolder::proposed());
    dialog.setObjectName(QStringLiteral("saveFolderDialog"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::Accept, qtTrId("attachments.saveAll.choose"));
    // exec() blocks the caller until the dialog closes; cancelling yields an empty optional, which
    // callers treat as "do nothing".
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return std::filesystem::path(dialog.selectedFiles().front().toStdString());
}

ChooseSaveFolder chooser()
{
    return [](QWidget* parent, std::optional<std::size_t> count) { return choose(parent, count); };
}

void save(AttachmentSaving& saving, std::vector<Attachment> attachments, const ChooseSaveFolder& choose,
    QWidget* parent)
{
    // Checked first, so no dialog opens when there is nothing to start.
    if (attachments.empty() || saving.isBusy()) {
        return;
    }
    // The parameter hides the function choose() here.
    if (const std::optional<std::filesystem::path> folder = choose(parent, attachments.size())) {
        saving.startSave(std::move(attachments), *folder);
    }
}

void saveAll(AttachmentSaving& saving, std::vector<std::int64_t> messageIds, QWidget* parent)
{
    if (messageIds.empty() || saving.isBusy()) {
        return;
    }
    if (const auto folder = choose(parent, std::nullopt)) {
        saving.startSaveAll(std::move(messageIds), *folder);
    }
}

}  // namespace corvane::SaveFolderDialog
