#pragma once

#include <cstdint>
#include <optional>

namespace corvane {

// Where a message lies: its link to one mailbox (table message_mailbox, keyed by the pair).
struct MessageMailbox {
    std::int64_t messageId = 0;
    std::int64_t mailboxId = 0;
    // The IMAP UID in that mailbox; absent for providers without UIDs.
    std::optional<std::int64_t> uid;

    friend bool operator==(const MessageMailbox&, const MessageMailbox&) = default;
};

}  // namespace corvane
