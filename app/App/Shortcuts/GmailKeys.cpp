/*
 * Maps a typed character to a command by table lookup, with no state of its own. The caller keeps
 * the returned pending value and passes it in with the next key, which is how a two-key sequence
 * is recognised.
 */
#include "App/Shortcuts/GmailKeys.h"

#include <array>
#include <utility>

namespace corvane::GmailKeys {

namespace {

const QString prefix = QStringLiteral("g");

}  // namespace

Result action(const QString& key, const std::optional<QString>& pending)
{
    using Action = ShortcutAction;
    if (pending == prefix) {
        static const std::array<std::pair<QString, Action>, 4> goTo{{
            {QStringLiteral("i"), Action::goInbox},
            {QStringLiteral("t"), Action::goSent},
            {QStringLiteral("d"), Action::goDrafts},
            {QStringLiteral("a"), Action::goArchive},
        }};
        // Lower-casing applies only after the prefix: "g" then "I" opens the inbox, while "I"
        // alone marks as read.
        const QString lower = key.toLower();
        for (const auto& [text, action] : goTo) {
            if (lower == text) {
                return {action, std::nullopt};
            }
        }
        // An unmatched second key ends the sequence and is not tried as a single key, so "g" then
        // "c" does not compose, and a second "g" clears the prefix.
        return {};
    }
    // Exact match: "G" does not start a sequence and finds nothing in the table below either.
    if (key == prefix) {
        return {std::nullopt, prefix};
    }
    static const std::array<std::pair<QString, Action>, 16> single{{
        {QStringLiteral("c"), Action::compose},
        {QStringLiteral("r"), Action::reply},
        {QStringLiteral("a"), Action::replyAll},
        {QStringLiteral("f"), Action::forward},
        {QStringLiteral("e"), Action::archive},
        // A second archive key that the command table does not show.
        {QStringLiteral("y"), Action::archive},
        {QStringLiteral("#"), Action::deleteMessages},
        {QStringLiteral("s"), Action::toggleFlag},
        {QStringLiteral("I"), Action::markRead},
        {QStringLiteral("U"), Action::markUnread},
        {QStringLiteral("v"), Action::moveTo},
        {QStringLiteral("b"), Action::snooze},
        {QStringLiteral("j"), Action::next},
        {QStringLiteral("k"), Action::previous},
        {QStringLiteral("/"), Action::search},
        {QStringLiteral("?"), Action::palette},
    }};
    for (const auto& [text, action] : single) {
        if (key == text) {
            return {action, std::nullopt};
        }
    }
    return {};
}

}  // namespace corvane::GmailKeys
