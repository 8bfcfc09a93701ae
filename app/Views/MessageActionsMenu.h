#pragma once

#include <cstdint>
#include <vector>

class QMenu;

namespace corvane {

class AppModel;

// Adds the common actions on the messages to the menu: archive, delete, the read and flag
// toggles and, when they all belong to one account, a submenu of the mailboxes to move them to.
// The actions work on these ids, not on the model's selection.
void addMessageActions(QMenu& menu, AppModel& model, const std::vector<std::int64_t>& ids);

}  // namespace corvane
