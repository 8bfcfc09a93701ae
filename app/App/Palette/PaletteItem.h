#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace corvane {

// One row of the command palette. Only the title takes part in matching.
struct PaletteItem {
    // Unique within one list: "action-" and a command's raw value, "go-unified", "go-" or "move-"
    // and a mailbox id, or "search".
    QString id;
    // Localised.
    QString title;
    // The account's name, for go and move entries.
    std::optional<QString> subtitle;
    // The command's key text in the table's glyphs, for command entries.
    std::optional<QString> keys;
    QString systemImage;
    // Runs the entry on the GUI thread.
    std::function<void()> run;
};

}  // namespace corvane
