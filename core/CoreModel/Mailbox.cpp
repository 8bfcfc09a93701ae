/*
 * Builds a Mailbox from its fields, taking the strings by value and moving them into place.
 */
#include "CoreModel/Mailbox.h"

#include <utility>

namespace corvane {

// The path fallback reads this->name because the parameter name has already been moved from; that
// needs name to stay declared before path in the struct.
Mailbox::Mailbox(std::optional<std::int64_t> id, std::int64_t accountId, std::string remoteId, std::string name,
    std::optional<std::string> path, MailboxRole role, bool isLabel, std::optional<std::int64_t> parentId,
    bool isFavorite, std::int64_t unreadCount, std::int64_t totalCount, std::int64_t sortOrder)
    : id(id)
    , accountId(accountId)
    , remoteId(std::move(remoteId))
    , name(std::move(name))
    , path(path ? std::move(*path) : this->name)
    , role(role)
    , isLabel(isLabel)
    , parentId(parentId)
    , isFavorite(isFavorite)
    , unreadCount(unreadCount)
    , totalCount(totalCount)
    , sortOrder(sortOrder)
{
}

}  // namespace corvane
