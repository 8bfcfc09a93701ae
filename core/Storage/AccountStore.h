#pragma once

#include "CoreModel/Account.h"
#include "CoreModel/Mailbox.h"
#include "Storage/MailStore.h"

#include <cstdint>

namespace corvane {

// Accounts and mailboxes as the user sets them up.
class AccountStore {
public:
    explicit AccountStore(MailStore store);

    Account save(Account account) const;
    Mailbox save(Mailbox mailbox) const;
    // Rows that hang on the account go through the schema's cascades; an unknown id is no error.
    void deleteAccount(std::int64_t id) const;

private:
    MailStore store_;
};

}  // namespace corvane
