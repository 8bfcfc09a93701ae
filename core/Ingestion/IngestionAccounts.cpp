/*
 * Reads and writes an account's row, server settings, identities, sync cursors and current problem
 * in the mail database. Each method makes a single read or write call on the store's database and
 * does its work inside that callback, so a lookup and the save that depends on it belong to the
 * same write. Account and mailbox cursors share the sync_state table: a row whose mailbox_id is
 * NULL belongs to the account itself. A problem is held in two places, the account's status and a
 * setting row that names it, and both readers of it go through the setting.
 */
#include "Ingestion/Ingestion.h"

#include "Coding/JsonCoding.h"
#include "Coding/StoredForms.h"
#include "Platform/Clock.h"
#include "Storage/AccountStore.h"
#include "Database/Connection.h"
#include "Storage/Records.h"

#include <string_view>
#include <utility>

namespace corvane {

namespace {

// The mailbox's cursor row, or a new one with every cursor and time absent.
SyncState mailboxRowOrNew(Connection& db, std::int64_t accountId, std::int64_t mailboxId)
{
    // The stored row comes back whole, id included, so a caller that changes some fields and saves
    // it keeps the others.
    if (auto stored = fetchOne<SyncState>(db, "SELECT * FROM sync_state WHERE mailbox_id = ?", mailboxId)) {
        return std::move(*stored);
    }
    // The id stays unset, which makes the later save add a row.
    SyncState state;
    state.accountId = accountId;
    state.mailboxId = mailboxId;
    return state;
}

}  // namespace

Ingestion::Ingestion(MailStore store)
    : store_(std::move(store))
{
}

std::vector<Account> Ingestion::allAccounts() const
{
    return store_.database()->reader().read(
        [](Connection& db) { return fetchAll<Account>(db, "SELECT * FROM account ORDER BY sort_order, id"); });
}

std::optional<Account> Ingestion::account(std::int64_t id) const
{
    return store_.database()->reader().read([&](Connection& db) { return fetchByKey<Account>(db, id); });
}

std::optional<Account> Ingestion::account(AccountKind kind, const std::string& email) const
{
    return store_.database()->reader().read([&](Connection& db) { return AccountStore::account(db, kind, email); });
}

std::int64_t Ingestion::nextAccountSortOrder() const
{
    return store_.database()->reader().read([](Connection& db) { return AccountStore::nextSortOrder(db); });
}

std::optional<ServerConfig> Ingestion::serverConfig(std::int64_t accountId) const
{
    return store_.database()->reader().read([&](Connection& db) { return fetchByKey<ServerConfig>(db, accountId); });
}

void Ingestion::saveServerConfig(const ServerConfig& config) const
{
    store_.database()->writer().write([&](Connection& db) { corvane::save(db, config); });
}

std::vector<Identity> Ingestion::identities(std::int64_t accountId) const
{
    return store_.database()->reader().read([&](Connection& db) {
        // Descending order puts a true is_default (1) ahead of a false one (0).
        return fetchAll<Identity>(
            db, "SELECT * FROM identity WHERE account_id = ? ORDER BY is_default DESC, email", accountId);
    });
}

void Ingestion::replaceProviderIdentities(std::int64_t accountId, std::vector<Identity> identities) const
{
    store_.database()->writer().write(
        [&](Connection& db) { AccountStore::replaceProviderIdentities(db, accountId, identities); });
}

std::optional<SyncState> Ingestion::accountSyncState(std::int64_t accountId) const
{
    return store_.database()->reader().read([&](Connection& db) {
        // IS NULL is needed here, since in SQL a comparison with = NULL matches no row.
        return fetchOne<SyncState>(
            db, "SELECT * FROM sync_state WHERE account_id = ? AND mailbox_id IS NULL", accountId);
    });
}

void Ingestion::saveAccountSyncState(SyncState state) const
{
    store_.database()->writer().write([&](Connection& db) {
        // The account has one row; a caller that never read it must not add a second.
        if (!state.id) {
            if (const auto stored = fetchOne<SyncState>(
                    db, "SELECT * FROM sync_state WHERE account_id = ? AND mailbox_id IS NULL", state.accountId)) {
                // Only the id is taken over. The other stored values give way to the caller's, so
                // a cursor left empty in the passed state is cleared.
                state.id = stored->id;
            }
        }
        corvane::save(db, state);
    });
}

std::optional<SyncState> Ingestion::mailboxSyncState(std::int64_t mailboxId) const
{
    return store_.database()->reader().read([&](Connection& db) {
        return fetchOne<SyncState>(db, "SELECT * FROM sync_state WHERE mailbox_id = ?", mailboxId);
    });
}

void Ingestion::saveImapSyncState(std::int64_t accountId, std::int64_t mailboxId, std::uint32_t uidValidity,
    std::uint32_t uidNext, std::optional<std::uint64_t> highestModSeq) const
{
    const auto now = store_.clock().now();
    store_.database()->writer().write([&](Connection& db) {
        // Loading the row first preserves a delta link already stored in it, because only the IMAP
        // cursors and the sync time are set below.
        SyncState state = mailboxRowOrNew(db, accountId, mailboxId);
        // The columns are signed 64-bit: the 32-bit values fit, and a mod-sequence keeps its
        // 64 bits (values above INT64_MAX are stored negative), never clamped.
        state.uidvalidity = static_cast<std::int64_t>(uidValidity);
        state.uidnext = static_cast<std::int64_t>(uidNext);
        // For example, 9223372036854775808 (2^63) is stored as -9223372036854775808, and the
        // largest unsigned value as -1. Convert back to unsigned before comparing two of them, or
        // the large ones sort below the small.
        state.highestmodseq
            = highestModSeq ? std::optional<std::int64_t>(static_cast<std::int64_t>(*highestModSeq)) : std::nullopt;
        state.lastSyncAt = now;
        corvane::save(db, state);
    });
}

void Ingestion::saveMailboxSyncState(
    std::int64_t accountId, std::int64_t mailboxId, const std::optional<std::string>& deltaLink) const
{
    const auto now = store_.clock().now();
    store_.database()->writer().write([&](Connection& db) {
        SyncState state = mailboxRowOrNew(db, accountId, mailboxId);
        state.graphDeltaLink = deltaLink;
        state.lastSyncAt = now;
        corvane::save(db, state);
    });
}

void Ingestion::setProblem(std::optional<AccountProblem> problem, std::int64_t accountId) const
{
    store_.database()->writer().write([&](Connection& db) {
        if (problem) {
            // Status and setting change in the same write, so neither is committed without the
            // other.
            db.execute("UPDATE account SET status = 'error' WHERE id = ?", accountId);
            corvane::save(db,
                Setting{.key = AccountStore::problemKey(accountId),
                    .valueJson = StoredForms::writeJson(JsonCoding<AccountProblem>::encode(*problem))});
        } else {
            AccountStore::clearProblem(db, accountId);
        }
    });
}

std::optional<AccountProblem> Ingestion::problem(std::int64_t accountId) const
{
    // The two arguments select the static overload, which runs on this read's connection.
    return store_.database()->reader().read([&](Connection& db) { return problem(db, accountId); });
}

// Taking the connection lets a caller already inside a read or write look up the problem there.
std::optional<AccountProblem> Ingestion::problem(Connection& db, std::int64_t accountId)
{
    const auto setting = fetchByKey<Setting>(db, AccountStore::problemKey(accountId));
    if (!setting) {
        return std::nullopt;
    }
    // Read leniently: extra quotes around the value still name the problem, and a text that names
    // none reads as no problem rather than failing the coordinator's pass or the banner.
    std::string_view text = setting->valueJson;
    // The view points into the setting's string, so the setting must outlive it. Both loops strip
    // every quote at their end: ""abc"" becomes abc, and a text of quotes alone becomes empty in
    // the first loop.
    while (!text.empty() && text.front() == '"') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == '"') {
        text.remove_suffix(1);
    }
    return enumFromString<AccountProblem>(text);
}

}  // namespace corvane
