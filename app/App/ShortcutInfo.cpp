#include "App/ShortcutInfo.h"

#include <QCoreApplication>

#include <set>

namespace corvane {

namespace {

using Action = ShortcutAction;

// The titles are marked here so the catalogue test finds them.
constexpr std::array<ShortcutInfo, 23> table{{
    {Action::compose, QT_TRID_NOOP("toolbar.newMessage"), "square.and.pencil", "⌘N", "C"},
    {Action::reply, QT_TRID_NOOP("reader.reply"), "arrowshape.turn.up.left", "⌘R", "R"},
    {Action::replyAll, QT_TRID_NOOP("reader.replyAll"), "arrowshape.turn.up.left.2", "⇧⌘R", "A"},
    {Action::forward, QT_TRID_NOOP("reader.forward"), "arrowshape.turn.up.right", "⇧⌘F", "F"},
    {Action::archive, QT_TRID_NOOP("actions.archive"), "archivebox", "⌃⌘A", "E"},
    {Action::deleteMessages, QT_TRID_NOOP("actions.delete"), "trash", "⌘⌫", "#"},
    {Action::toggleRead, QT_TRID_NOOP("shortcuts.toggleRead"), "envelope.open", "⇧⌘U", std::nullopt},
    {Action::markRead, QT_TRID_NOOP("actions.markRead"), "envelope.open", std::nullopt, "⇧I"},
    {Action::markUnread, QT_TRID_NOOP("actions.markUnread"), "envelope.badge", std::nullopt, "⇧U"},
    {Action::toggleFlag, QT_TRID_NOOP("shortcuts.toggleFlag"), "flag", "⇧⌘L", "S"},
    {Action::moveTo, QT_TRID_NOOP("shortcuts.moveTo"), "folder", "⇧⌘M", "V"},
    {Action::snooze, QT_TRID_NOOP("snooze.menu"), "clock", "⌃⌘S", "B"},
    {Action::next, QT_TRID_NOOP("shortcuts.next"), "chevron.down", "↓", "J"},
    {Action::previous, QT_TRID_NOOP("shortcuts.previous"), "chevron.up", "↑", "K"},
    {Action::search, QT_TRID_NOOP("shortcuts.search"), "magnifyingglass", "⌥⌘F", "/"},
    {Action::palette, QT_TRID_NOOP("palette.open"), "command", "⌘K", "?"},
    {Action::newFolder, QT_TRID_NOOP("folders.new"), "folder.badge.plus", "⇧⌘N", std::nullopt},
    {Action::goInbox, QT_TRID_NOOP("shortcuts.goInbox"), "tray", "⌘1", "G I"},
    {Action::goSent, QT_TRID_NOOP("shortcuts.goSent"), "paperplane", std::nullopt, "G T"},
    {Action::goDrafts, QT_TRID_NOOP("shortcuts.goDrafts"), "doc", std::nullopt, "G D"},
    {Action::goArchive, QT_TRID_NOOP("shortcuts.goArchive"), "archivebox", std::nullopt, "G A"},
    {Action::goTrash, QT_TRID_NOOP("shortcuts.goTrash"), "trash", std::nullopt, std::nullopt},
    {Action::quickReply, QT_TRID_NOOP("templates.quickReply"), "text.badge.plus", std::nullopt, std::nullopt},
}};

}  // namespace

bool ShortcutInfo::singleKeyStyle(const QVariant& storedStyle)
{
    return storedStyle.toString() == QStringLiteral("gmail");
}

const std::array<ShortcutInfo, 23>& ShortcutInfo::all()
{
    return table;
}

const ShortcutInfo& ShortcutInfo::of(ShortcutAction action)
{
    return table[static_cast<std::size_t>(action)];
}

std::optional<std::string> ShortcutInfo::keys(bool gmailStyle) const
{
    if (!gmailStyle || !gmail) {
        return corvane ? std::optional(std::string(*corvane)) : std::nullopt;
    }
    if (!corvane) {
        return std::string(*gmail);
    }
    return std::string(*gmail) + "  " + std::string(*corvane);
}

QString ShortcutInfo::localizedTitle() const
{
    // What qtTrId does, for a key that is not a literal at this call.
    return QCoreApplication::translate(nullptr, title);
}

QString ShortcutInfo::portableShortcut() const
{
    return corvane ? portable(*corvane).value_or(QString()) : QString();
}

std::optional<QString> ShortcutInfo::portable(std::string_view glyphs)
{
    struct Glyph {
        std::string_view text;
        const char* name;
        bool isModifier;
    };
    // The table's keys were written for a keyboard with a command key; here each glyph is the key
    // a Linux desktop leaves to applications. The exceptions follow below.
    static constexpr Glyph known[] = {
        {"⌘", "Ctrl", true},
        {"⌃", "Meta", true},
        {"⌥", "Alt", true},
        {"⇧", "Shift", true},
        {"⌫", "Backspace", false},
        {"↓", "Down", false},
        {"↑", "Up", false},
    };
    // Qt's own order of modifiers, whatever the order in the table.
    static constexpr const char* modifierOrder[] = {"Ctrl", "Meta", "Alt", "Shift"};
    std::set<std::string_view> modifiers;
    QString key;
    std::string_view rest = glyphs;
    while (!rest.empty()) {
        bool matched = false;
        for (const Glyph& glyph : known) {
            if (rest.starts_with(glyph.text)) {
                if (glyph.isModifier) {
                    modifiers.insert(glyph.name);
                } else if (key.isEmpty()) {
                    key = QString::fromLatin1(glyph.name);
                } else {
                    return std::nullopt;
                }
                rest.remove_prefix(glyph.text.size());
                matched = true;
                break;
            }
        }
        if (matched) {
            continue;
        }
        const char character = rest.front();
        const bool plain = (character >= 'A' && character <= 'Z') || (character >= '0' && character <= '9');
        if (!plain || !key.isEmpty()) {
            return std::nullopt;
        }
        key = QString(QChar::fromLatin1(character));
        rest.remove_prefix(1);
    }
    if (key.isEmpty()) {
        return std::nullopt;
    }
    // ⌃ would be Meta, the Super key, which GNOME and KDE keep for themselves: beside ⌘ it is Alt
    // (archive ⌃⌘A, snooze ⌃⌘S), which no command of the table has beside ⌘ as well.
    if (modifiers.contains("Meta")) {
        if (!modifiers.contains("Ctrl") || modifiers.contains("Alt")) {
            return std::nullopt;
        }
        modifiers.erase("Meta");
        modifiers.insert("Alt");
    }
    // Ctrl+Backspace deletes the word before the cursor in every text field: ⌘⌫ is Delete.
    if (key == QLatin1String("Backspace") && modifiers == std::set<std::string_view>{"Ctrl"}) {
        return QStringLiteral("Del");
    }
    QString text;
    for (const char* name : modifierOrder) {
        if (modifiers.contains(name)) {
            text += QString::fromLatin1(name) + QLatin1Char('+');
        }
    }
    return text + key;
}

}  // namespace corvane
