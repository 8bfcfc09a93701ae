#pragma once

#include "CoreModel/Account.h"
#include "CoreModel/Mailbox.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace corvane {

// One account with its mailboxes as the sidebar and the folder tree show them: inbox, drafts,
// sent, archive, spam, trash, then the other folders by sort order and path.
struct AccountTree {
    Account account;
    std::vector<Mailbox> mailboxes;

    // The account's id; 0 while the account has none.
    std::int64_t id() const { return account.id.value_or(0); }

    friend bool operator==(const AccountTree&, const AccountTree&) = default;
};

}  // namespace corvane

template <>
struct std::hash<corvane::AccountTree> {
    std::size_t operator()(const corvane::AccountTree& tree) const noexcept;
};
