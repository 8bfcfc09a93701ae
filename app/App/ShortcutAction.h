#pragma once

#include "CoreModel/EnumRawValues.h"

#include <array>
#include <string_view>
#include <utility>

namespace corvane {

// The main window's message and navigation commands. The declared order is the order of the
// command table, the palette and the settings grid; the raw strings are the case names.
enum class ShortcutAction {
    compose,
    reply,
    replyAll,
    forward,
    archive,
    deleteMessages,
    toggleRead,
    markRead,
    markUnread,
    toggleFlag,
    moveTo,
    snooze,
    next,
    previous,
    search,
    palette,
    newFolder,
    goInbox,
    goSent,
    goDrafts,
    goArchive,
    goTrash,
    quickReply,
};

template <>
struct EnumRawValues<ShortcutAction> {
    static constexpr std::string_view typeName = "ShortcutAction";
    static constexpr bool listsAllCases = true;
    static constexpr std::array<std::pair<ShortcutAction, std::string_view>, 23> cases{{
        {ShortcutAction::compose, "compose"},
        {ShortcutAction::reply, "reply"},
        {ShortcutAction::replyAll, "replyAll"},
        {ShortcutAction::forward, "forward"},
        {ShortcutAction::archive, "archive"},
        // "delete" is a C++ keyword; the raw string keeps the command's name.
        {ShortcutAction::deleteMessages, "delete"},
        {ShortcutAction::toggleRead, "toggleRead"},
        {ShortcutAction::markRead, "markRead"},
        {ShortcutAction::markUnread, "markUnread"},
        {ShortcutAction::toggleFlag, "toggleFlag"},
        {ShortcutAction::moveTo, "moveTo"},
        {ShortcutAction::snooze, "snooze"},
        {ShortcutAction::next, "next"},
        {ShortcutAction::previous, "previous"},
        {ShortcutAction::search, "search"},
        {ShortcutAction::palette, "palette"},
        {ShortcutAction::newFolder, "newFolder"},
        {ShortcutAction::goInbox, "goInbox"},
        {ShortcutAction::goSent, "goSent"},
        {ShortcutAction::goDrafts, "goDrafts"},
        {ShortcutAction::goArchive, "goArchive"},
        {ShortcutAction::goTrash, "goTrash"},
        {ShortcutAction::quickReply, "quickReply"},
    }};
};

}  // namespace corvane
