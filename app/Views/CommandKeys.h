#pragma once

#include "App/ShortcutAction.h"
#include "App/ShortcutInfo.h"

#include <QKeySequence>
#include <QString>
#include <QStringList>

#include <optional>

namespace corvane {

// The key a command is bound to in every window: its default shortcut from the command table, as
// a Linux desktop has it (ShortcutInfo::portable). Empty for a command without one.
inline QKeySequence commandKey(ShortcutAction action)
{
    return QKeySequence(ShortcutInfo::of(action).portableShortcut(), QKeySequence::PortableText);
}

// A key text of the command table as the menus write keys ("E  Ctrl+Alt+A"): each part with a
// modifier form as commandKey binds it, in this desktop's words; a part with none ("G I", "#")
// stays as it is. The palette and the shortcut pane show keys this way.
inline QString nativeKeys(const QString& tableKeys)
{
    QStringList parts = tableKeys.split(QStringLiteral("  "));
    for (QString& part : parts) {
        if (const std::optional<QString> portable = ShortcutInfo::portable(part.toStdString())) {
            part = QKeySequence(*portable, QKeySequence::PortableText).toString(QKeySequence::NativeText);
        }
    }
    return parts.join(QStringLiteral("  "));
}

}  // namespace corvane
