#pragma once

#include "CoreModel/Message.h"

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace corvane {

class AppModel;

// What the message action menus show for a set of messages: which way the read and flag items
// go and whether a move menu fits. Messages that are gone count as neither unread nor unflagged
// and add no account.
struct MessageActionState {
    bool anyUnread = false;
    bool anyUnflagged = false;
    std::set<std::int64_t> accounts;

    static MessageActionState of(const std::vector<Message>& messages);
    // The stored messages of the ids, read now.
    static MessageActionState of(const AppModel& model, const std::vector<std::int64_t>& ids);

    // The one account all messages belong to; the move menu is offered only then.
    std::optional<std::int64_t> singleAccount() const;
};

}  // namespace corvane
