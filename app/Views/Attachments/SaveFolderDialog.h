#pragma once

#include "CoreModel/Attachment.h"

#include <QString>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace corvane {

class AttachmentSaving;

// Asks for the folder that saved attachments go into; nothing when the user cancels.
using ChooseSaveFolder = std::function<std::optional<std::filesystem::path>(QWidget* parent)>;

namespace SaveFolderDialog {

// A folder dialog titled `title` that starts in the download folder, or home when there is none.
std::optional<std::filesystem::path> choose(QWidget* parent, const QString& title);
// choose() with the title "attachments.saveAll.choose".
ChooseSaveFolder chooser();
// Asks for the folder and starts saving the attachments there; nothing while a save job runs
// (the job refuses a second one) or when the user cancels.
void save(AttachmentSaving& saving, std::vector<Attachment> attachments, const ChooseSaveFolder& choose,
    QWidget* parent);
// Asks for the folder and starts saving every attachment of the messages there; nothing when there
// are none, a save job runs or the user cancels.
void saveAll(AttachmentSaving& saving, std::vector<std::int64_t> messageIds, QWidget* parent);

}  // namespace SaveFolderDialog

}  // namespace corvane
