#pragma once

#include "CoreModel/Attachment.h"

#include <QString>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace corvane {

class AttachmentSaving;

// Asks for the folder that saved attachments go into, saying how many when that is known; nothing
// when the user cancels.
using ChooseSaveFolder
    = std::function<std::optional<std::filesystem::path>(QWidget* parent, std::optional<std::size_t> count)>;

namespace SaveFolderDialog {

// A folder dialog that starts in the download folder (home when there is none), confirmed with "attachments.saveAll.choose"
// and titled with the count of attachments to save, or without one when it is not known yet.
std::optional<std::filesystem::path> choose(QWidget* parent, std::optional<std::size_t> count);
// choose().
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
