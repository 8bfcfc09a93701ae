/*
 * Builds the table of shortcuts in one pass over ShortcutInfo::all(), keeping its order. The
 * header and the rows add their third column under the same condition, so the cells of a row
 * always match the header.
 */
#include "App/Settings/ShortcutGrid.h"

#include "App/ShortcutInfo.h"

#include <optional>
#include <string_view>

namespace corvane {

namespace {

QString keyText(const std::optional<std::string_view>& keys)
{
    // The size is passed along because a string_view need not end in a null character.
    return keys ? QString::fromUtf8(keys->data(), static_cast<qsizetype>(keys->size())) : QStringLiteral("–");
}

}  // namespace

ShortcutGrid ShortcutGrid::forStyle(bool singleKeyStyle)
{
    ShortcutGrid grid;
    grid.header << qtTrId("shortcuts.column.action") << qtTrId("shortcuts.style.corvane");
    if (singleKeyStyle) {
        grid.header << qtTrId("shortcuts.column.gmail");
    }
    for (const ShortcutInfo& info : ShortcutInfo::all()) {
        if (!info.corvane && !(singleKeyStyle && info.gmail)) {
            continue;
        }
        Row row{info.action, {info.localizedTitle(), keyText(info.corvane)}};
        if (singleKeyStyle) {
            row.cells << keyText(info.gmail);
        }
        grid.rows.push_back(std::move(row));
    }
    return grid;
}

}  // namespace corvane
