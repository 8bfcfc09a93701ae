#pragma once

#include "CoreModel/Mailbox.h"

class QMenu;

namespace corvane {

class FolderActions;

// The context menu of folder and favourite rows: favourite, new subfolder, rename, move, delete.
// Entries follow the folder actions' answers at the time the menu is built.
namespace FolderMenu {

void populate(QMenu& menu, FolderActions& folders, const Mailbox& mailbox);

}  // namespace FolderMenu

}  // namespace corvane
