#pragma once

#include "CoreModel/MessageSummary.h"

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace corvane {

// What the message action menus show for a set of rows: which way the read and flag items go and
// whether a move menu fits.
struct MessageActionState {
    bool anyUnread = false;
    bool anyUnflagged = false;
    std::set<std::int64_t> accounts;

    static MessageActionState of(const std::vector<MessageSummary>& rows);

    // The one account all messages belong to; the move menu is offered only then.
    std::optional<std::int64_t> singleAccount() const;
};

}  // namespace corvane
