#pragma once

#include <cstdint>
#include <vector>

class QWidget;

namespace corvane {

class AttachmentSaving;

// Asks for a folder, over `parent`, and starts saving every attachment of the messages there;
// nothing when there are none, a save is already running or the user cancels.
void saveAllAttachments(QWidget* parent, AttachmentSaving& saving, std::vector<std::int64_t> messageIds);

}  // namespace corvane
