#pragma once

#include "CoreModel/MailboxRole.h"

#include <cstdint>
#include <optional>
#include <string>

namespace corvane {

// A folder or label of an account (table mailbox). Paths separate levels with "/" for
// every account kind; provider forms live only in remoteId.
struct Mailbox {
    Mailbox() = default;
    // An absent path becomes the name; an empty path stays empty.
    Mailbox(std::optional<std::int64_t> id, std::int64_t accountId, std::string remoteId, std::string name,
        std::optional<std::string> path = std::nullopt, MailboxRole role = MailboxRole::custom, bool isLabel = false,
        std::optional<std::int64_t> parentId = std::nullopt, bool isFavorite = false, std::int64_t unreadCount = 0,
        std::int64_t totalCount = 0, std::int64_t sortOrder = 0);

    std::optional<std::int64_t> id;
    std::int64_t accountId = 0;
    // Unique within the account.
    std::string remoteId;
    std::string name;
    std::string path;
    MailboxRole role = MailboxRole::custom;
    // A label tags messages; a folder holds them.
    bool isLabel = false;
    std::optional<std::int64_t> parentId;
    bool isFavorite = false;
    std::int64_t unreadCount = 0;
    std::int64_t totalCount = 0;
    // Position in the provider's last mailbox list, from 0.
    std::int64_t sortOrder = 0;

    friend bool operator==(const Mailbox&, const Mailbox&) = default;
};

}  // namespace corvane
