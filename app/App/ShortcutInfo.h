#pragma once

#include "App/ShortcutAction.h"

#include <QString>
#include <QVariant>

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// One row of the command table: what the palette, the settings grid and the menus show for a
// command. Display data only; the window binds the keys.
struct ShortcutInfo {
    ShortcutAction action;
    // Localisation key of the title.
    const char* title;
    // Symbol name of the command's icon.
    const char* systemImage;
    // Key text of the default style in the table's own glyphs (⌃ ⌥ ⇧ ⌘ before the key); nothing
    // when the command has no default shortcut.
    std::optional<std::string_view> corvane;
    // Key text of the single-key style; nothing when the command has no single key.
    std::optional<std::string_view> gmail;

    // The user default that chooses the shortcut style.
    static constexpr const char* styleKey = "shortcutStyle";
    // Whether the stored style is the single-key one: only the exact "gmail" is, and every other
    // value, or none, means the default style.
    static bool singleKeyStyle(const QVariant& storedStyle);

    // Every command once, in ShortcutAction order.
    static const std::array<ShortcutInfo, 23>& all();
    static const ShortcutInfo& of(ShortcutAction action);

    // The key text for the style: the single key and the default one two spaces apart when the
    // single-key style has both.
    std::optional<std::string> keys(bool gmailStyle) const;
    // The localised title.
    QString localizedTitle() const;
    // The default shortcut in Qt's portable form ("Ctrl+Shift+U") as a Linux desktop has it;
    // empty when there is none. Every window binds this key, the menu bar's entries included.
    QString portableShortcut() const;
    // A table text turned into Qt's portable form; nothing for a text with a glyph it does not
    // know. The one mapping of the table's glyphs onto a Linux keyboard (the README shows it):
    //   ⌘ Ctrl, ⌥ Alt, ⇧ Shift;
    //   ⌃ beside ⌘ (⌃⌘A, ⌃⌘S) Alt, not Meta: that is the Super key, which the desktop keeps;
    //   ⌘⌫ Delete, not Ctrl+Backspace: that deletes a word in a text field.
    static std::optional<QString> portable(std::string_view glyphs);
};

}  // namespace corvane
