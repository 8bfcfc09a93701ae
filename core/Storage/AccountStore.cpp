#include "Storage/AccountStore.h"

#include "CoreModel/IdentitySource.h"
#include "Platform/Unicode.h"
#include "Database/Connection.h"
#include "Storage/Records.h"

#include <string>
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

std::optional<Account> AccountStore::account(Connection& db, AccountKind kind, std::string_view email)
{
    // The table's own unique key compares ASCII case only; the keychain name lower-cases all of
    // Unicode, so matching in that form keeps two accounts from sharing one password item.
    const std::string wanted = Unicode::lowercasedRepairing(email);
    for (Account& candidate : fetchAll<Account>(db, "SELECT * FROM account WHERE kind = ? ORDER BY id", kind)) {
        if (Unicode::lowercasedRepairing(candidate.email) == wanted) {
            return std::move(candidate);
        }
    }
    return std::nullopt;
}

std::int64_t AccountStore::nextSortOrder(Connection& db)
{
    Statement statement = db.prepare("SELECT COALESCE(MAX(sort_order), -1) + 1 FROM account");
    statement.step();
    return statement.columnInt64(0);
}

void AccountStore::save(Connection& db, Account& account)
{
    corvane::save(db, account);
}

void AccountStore::saveServerConfig(Connection& db, const ServerConfig& config)
{
    corvane::save(db, config);
}

void AccountStore::replaceProviderIdentities(
    Connection& db, std::int64_t accountId, const std::vector<Identity>& identities)
{
    db.execute("DELETE FROM identity WHERE account_id = ? AND source = ?", accountId,
        std::string(toString(IdentitySource::provider)));
    // IGNORE drops an address the account already has, whether a manual identity or one inserted
    // earlier in this list; the unique key compares addresses without case.
    Statement insert = db.prepare("INSERT OR IGNORE INTO identity (id, account_id, email, name, signature_id, "
                                  "is_default, source) VALUES (?, ?, ?, ?, ?, ?, ?)");
    for (const Identity& identity : identities) {
        insert.reset();
        insert.bindAll(identity.id, accountId, identity.email, identity.name, identity.signatureId, identity.isDefault,
            toString(IdentitySource::provider));
        insert.run();
    }
}

void AccountStore::clearProblem(Connection& db, std::int64_t accountId)
{
    // A paused account stays paused: only the error state belongs to the problem.
    db.execute("UPDATE account SET status = 'active' WHERE id = ? AND status = 'error'", accountId);
    db.execute("DELETE FROM setting WHERE key = ?", problemKey(accountId));
}

std::string AccountStore::problemKey(std::int64_t accountId)
{
    return "account." + std::to_string(accountId) + ".problem";
}

}  // namespace corvane
