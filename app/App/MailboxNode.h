#pragma once

#include "CoreModel/AccountTree.h"
#include "CoreModel/Mailbox.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace corvane {

// One folder of the sidebar's folder forest with its subfolders in display order. Built afresh
// from an account's flat mailbox list each time; keeps nothing.
struct MailboxNode {
    // Nodes exist at depths 0 to maxDepth; anything deeper is left out with its subtree.
    static constexpr int maxDepth = 31;

    Mailbox mailbox;
    std::vector<MailboxNode> children;

    // The mailbox's id, 0 when it has none.
    std::int64_t id() const noexcept { return mailbox.id.value_or(0); }

    // The roots in display order. A mailbox whose parent is not in the list is a root; mailboxes
    // whose parent chain closes into a cycle are never reached and are left out. Siblings: system
    // mailboxes first in input order, then custom ones by name as a file browser sorts them
    // (case-insensitive, digits by value, input order for equal names).
    static std::vector<MailboxNode> forest(const std::vector<Mailbox>& mailboxes);
    // The first root with the inbox role, or nothing.
    static std::optional<MailboxNode> inbox(const AccountTree& tree);
    // Every root without the inbox role.
    static std::vector<MailboxNode> roots(const AccountTree& tree);

    friend bool operator==(const MailboxNode&, const MailboxNode&) = default;
};

}  // namespace corvane
