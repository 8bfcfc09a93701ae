#pragma once

#include "CoreModel/Mailbox.h"

class QMenu;

namespace corvane {

class AppModel;

// The context menu of folder and favourite rows: favourite, new subfolder, rename, move, delete.
// Entries follow the model's answers at the time the menu is built.
namespace FolderMenu {

void populate(QMenu& menu, AppModel& model, const Mailbox& mailbox);

}  // namespace FolderMenu

}  // namespace corvane
