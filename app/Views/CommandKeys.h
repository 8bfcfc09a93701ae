#pragma once

#include "App/ShortcutAction.h"
#include "App/ShortcutInfo.h"

#include <QKeySequence>

namespace corvane {

// The key a command is bound to in every window: its default shortcut from the command table, as
// a Linux desktop has it (ShortcutInfo::portable). Empty for a command without one.
inline QKeySequence commandKey(ShortcutAction action)
{
    return QKeySequence(ShortcutInfo::of(action).portableShortcut(), QKeySequence::PortableText);
}

}  // namespace corvane
