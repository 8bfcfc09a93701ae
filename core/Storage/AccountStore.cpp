#include "Storage/AccountStore.h"

#include "Storage/Connection.h"
#include "Storage/Records.h"

#include <utility>

namespace corvane {

AccountStore::AccountStore(MailStore store)
    : store_(std::move(store))
{
}

Account AccountStore::save(Account account) const
{
    store_.database()->writer().write([&](Connection& db) { corvane::save(db, account); });
    return account;
}

Mailbox AccountStore::save(Mailbox mailbox) const
{
    store_.database()->writer().write([&](Connection& db) { corvane::save(db, mailbox); });
    return mailbox;
}

void AccountStore::deleteAccount(std::int64_t id) const
{
    // Everything that hangs on the account goes with it through the schema's cascades.
    store_.database()->writer().write([&](Connection& db) { db.execute("DELETE FROM account WHERE id = ?", id); });
}

}  // namespace corvane
