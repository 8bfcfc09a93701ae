#pragma once

#include "CoreModel/MessageSummary.h"

#include <vector>

class QMenu;

namespace corvane {

class MessageActions;

// Adds the common actions on the rows to the menu: archive, delete, the read and flag toggles,
// the snooze submenu when one is given and, when they all belong to one account, a submenu of the
// mailboxes to move them to. The actions work on these rows, not on the model's selection.
void addMessageActions(
    QMenu& menu, MessageActions& actions, const std::vector<MessageSummary>& rows, QMenu* snooze = nullptr);

}  // namespace corvane
