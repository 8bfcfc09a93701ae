#pragma once

#include "App/Palette/PaletteItem.h"
#include "App/PaletteMode.h"

#include <QString>

#include <optional>
#include <vector>

namespace corvane {

class AppContext;
class Commands;
class ListSelection;
class MessageActions;
class SidebarState;

// What the command palette lists: in commands mode the commands that can run now, a go-to entry
// for the unified inbox and every mailbox, and one that searches for the typed text; in move mode
// the mailboxes the selected messages can be moved to. Every list is built anew from the model's
// current values on each call, so it follows accounts, selection and availability; nothing is
// cached. An entry's run() acts on the model as it is when the entry is chosen.
//
// GUI thread only.
class PaletteEntries {
public:
    PaletteEntries(const AppContext& context, Commands& commands, ListSelection& list, const SidebarState& sidebar,
        MessageActions& messages);

    // The mode's entries narrowed and ordered by the query, then the search entry, which is never
    // filtered. In commands mode the program's own commands (`programItems`: quit, preferences,
    // about, which the windows run) follow the table's.
    std::vector<PaletteItem> shown(
        PaletteMode mode, const QString& query, const std::vector<PaletteItem>& programItems = {}) const;

    // Every command of the table but the palette's own, in table order, for which the gate holds.
    std::vector<PaletteItem> commandItems() const;
    // The unified inbox, then each account's mailboxes in stored order.
    std::vector<PaletteItem> goItems() const;
    // The targets of the selected messages when they belong to one account; else none.
    std::vector<PaletteItem> moveItems() const;
    // Commands mode only, for a query that is not blank once spaces and tabs are trimmed.
    std::optional<PaletteItem> searchItem(PaletteMode mode, const QString& query) const;

    // The items whose title matches the query, best first.
    static std::vector<PaletteItem> filter(std::vector<PaletteItem> items, const QString& query);

private:
    const AppContext& context_;
    Commands& commands_;
    ListSelection& list_;
    const SidebarState& sidebar_;
    MessageActions& messages_;
};

}  // namespace corvane
