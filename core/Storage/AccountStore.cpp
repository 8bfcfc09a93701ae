#include "Storage/AccountStore.h"

#include "CoreModel/IdentitySource.h"
#include "Platform/Log.h"
#include "Platform/Unicode.h"
#include "Database/Connection.h"
#include "Storage/Records.h"

#include <string>
#include <utility>

namespace corvane {

namespace {

// Zeroes what the statements of its scope free, on the writer, and turns that off again.
class SecureDelete {
public:
    explicit SecureDelete(Connection& db)
        : db_(db)
    {
        db_.execute("PRAGMA secure_delete = ON");
    }
    ~SecureDelete()
    {
        try {
            db_.execute("PRAGMA secure_delete = OFF");
        } catch (...) {
            Log::error("storage", "Kunde inte stänga av secure_delete: " + Log::describe(std::current_exception()));
        }
    }
    SecureDelete(const SecureDelete&) = delete;
    SecureDelete& operator=(const SecureDelete&) = delete;

private:
    Connection& db_;
};

}  // namespace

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
    DatabasePool& writer = store_.database()->writer();
    // Everything that hangs on the account goes with it through the schema's cascades. The user
    // is told the mail is gone from this computer, so what the delete frees is overwritten with
    // zeros (secure_delete, for this write only), and the search index merges its segments,
    // which is when it lets go of a deleted message's words.
    const bool deleted = writer.write([&](Connection& db) {
        const SecureDelete secureDelete(db);
        db.execute("DELETE FROM account WHERE id = ?", id);
        if (db.changes() == 0) {
            return false;
        }
        db.execute("INSERT INTO message_fts (message_fts) VALUES ('optimize')");
        return true;
    });
    if (!deleted) {
        return;
    }
    // Older copies of the rows stay where earlier writes left them: in the unused space of pages
    // still in use and in free pages, which no delete touches, and in the log. Rebuilding the
    // file and truncating the log removes them. The rows are gone already, so a failure here is
    // logged rather than thrown: the caller goes on to remove the account's secrets.
    try {
        writer.writeWithoutTransaction([](Connection& db) {
            db.execute("VACUUM");
            Statement checkpoint = db.prepare("PRAGMA wal_checkpoint(TRUNCATE)");
            if (checkpoint.step() && checkpoint.columnInt64(0) != 0) {
                Log::error("storage", "Databasens WAL-logg kunde inte tömmas efter att ett konto togs bort: en läsning pågick");
            }
        });
    } catch (...) {
        Log::error("storage",
            "Databasen kunde inte byggas om efter att ett konto togs bort: " + Log::describe(std::current_exception()));
    }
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
