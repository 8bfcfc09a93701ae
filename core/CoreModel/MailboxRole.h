#pragma once

#include "CoreModel/EnumRawValues.h"

#include <array>
#include <string_view>
#include <utility>

namespace corvane {

// The special use of a folder or label. The declared order is not the sidebar's order.
enum class MailboxRole {
    inbox,
    sent,
    drafts,
    trash,
    spam,
    archive,
    custom,
};

template <>
struct EnumRawValues<MailboxRole> {
    static constexpr std::string_view typeName = "MailboxRole";
    static constexpr bool listsAllCases = true;
    static constexpr std::array<std::pair<MailboxRole, std::string_view>, 7> cases{{
        {MailboxRole::inbox, "inbox"},
        {MailboxRole::sent, "sent"},
        {MailboxRole::drafts, "drafts"},
        {MailboxRole::trash, "trash"},
        {MailboxRole::spam, "spam"},
        {MailboxRole::archive, "archive"},
        {MailboxRole::custom, "custom"},
    }};
};

}  // namespace corvane
