/*
 * Gathers the stored account and its identities and hands them to SenderPolicy::verify, which
 * makes the actual decision about a sender address.
 */
#include "Senders/SenderPolicyStore.h"

#include "Senders/SenderPolicy.h"
#include "Database/Connection.h"
#include "Storage/Records.h"

namespace corvane {

SenderPolicyStore::SenderPolicyStore(MailStore store)
    : store_(std::move(store))
{
}

std::vector<Identity> SenderPolicyStore::allIdentities() const
{
    return store_.database()->reader().read([](Connection& db) {
        return fetchAll<Identity>(db, "SELECT * FROM identity ORDER BY account_id, is_default DESC, email");
    });
}

void SenderPolicyStore::verifySender(const std::string& address, std::int64_t accountId) const
{
    // The static overload does the work, so a caller already holding a connection runs the same
    // check inside its own read or write.
    store_.database()->reader().read([&](Connection& db) { verifySender(db, address, accountId); });
}

void SenderPolicyStore::verifySender(Connection& db, const std::string& address, std::int64_t accountId)
{
    const auto account = fetchByKey<Account>(db, accountId);
    if (!account) {
        // A deleted account is a sender failure like any other, not a database error.
        throw SenderPolicy::SenderError::notAnIdentityOfAccount(address, accountId);
    }
    // The identities may be an empty list; the account is passed along with them, so verify still
    // has something to judge the address by.
    const auto identities = fetchAll<Identity>(db, "SELECT * FROM identity WHERE account_id = ?", accountId);
    SenderPolicy::verify(address, *account, identities);
}

}  // namespace corvane
