#pragma once

#include "App/ShortcutAction.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace corvane {

// The reference grid of the shortcut pane for one style: the header texts and a row per command
// that has a key in that style. The default style has two columns (command, its key); the
// single-key style a third with the single key, and also lists the commands that have only a
// single key. A key missing in a column shows "–". Texts are localised at the call.
struct ShortcutGrid {
    struct Row {
        ShortcutAction action;
        // One text per column, the title first.
        QStringList cells;
    };

    QStringList header;
    std::vector<Row> rows;

    static ShortcutGrid forStyle(bool singleKeyStyle);
};

}  // namespace corvane
