/*
 * Checks how accounts and what belongs to them are stored and read back: lookups and order, server
 * settings, sender identities, sync cursors and the problem that puts an account into error. The
 * tests prepare rows through AccountStore or plain SQL, act through Ingestion, then read back
 * through Ingestion or by SQL where the stored form itself matters. An Ingestion is built anew for
 * each call, so what a test sees has to come from the store and not from an object's memory.
 * Several tests force a write to fail, to show that a change of several steps is applied whole or
 * not at all.
 */
#include "Coding/JsonCoding.h"
#include "Coding/StoredForms.h"
#include "CoreModel/AccountProblem.h"
#include "Storage/AccountStore.h"
#include "Database/DatabaseError.h"
#include "Storage/MailStore.h"
#include "Storage/MessageStore.h"
#include "Storage/Records.h"
#include "StoreTest.h"
#include "Ingestion/Ingestion.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using TimePoint = std::chrono::system_clock::time_point;

// A fixed time, so that whole records can be compared without depending on when the test runs.
constexpr TimePoint created{1'740'820'530'000ms};

// GoogleTest builds a new fixture for each test. The row counts below have no WHERE clause for the
// account and rely on starting without rows from other tests.
class IngestionAccountsTest : public testing::StoreTest {
protected:
    // Reads the first column of the first row. No row and an SQL NULL both give "NULL", so a
    // caller cannot tell them apart, nor from a stored text of that spelling.
    std::string text(const std::string& sql)
    {
        return read([&](Connection& db) {
            Statement statement = db.prepare(sql);
            return statement.step() && !statement.isNull(0) ? statement.columnText(0) : std::string("NULL");
        });
    }

    // Returns the record that save gives back, because that one carries the id the tests need.
    // With the default sort position accounts tie at 0, so a test about order has to pass its own.
    Account addAccount(const std::string& email, AccountKind kind = AccountKind::imap, std::int64_t sortOrder = 0,
        AccountStatus status = AccountStatus::active)
    {
        return AccountStore(store).save(Account{.kind = kind,
            .email = email,
            .displayName = email,
            .color = "teal",
            .status = status,
            .sortOrder = sortOrder,
            .createdAt = created});
    }

    // The id goes in empty and is taken from the saved record. The remote id serves for both text
    // arguments.
    std::int64_t addMailbox(std::int64_t accountId, const std::string& remoteId)
    {
        return *AccountStore(store).save(Mailbox(std::nullopt, accountId, remoteId, remoteId)).id;
    }

    // Leaves accountId unset: replaceProviderIdentities fills in the account it is called for. A
    // test that inserts an identity directly has to set it first.
    static Identity identity(const std::string& email, const std::string& name = "", bool isDefault = false,
        IdentitySource source = IdentitySource::provider)
    {
        return Identity{.email = email, .name = name, .isDefault = isDefault, .source = source};
    }

    // Reads the column itself, so the tests see the stored word and not an enum value. An unknown
    // account gives "NULL".
    std::string status(std::int64_t accountId)
    {
        return text("SELECT status FROM account WHERE id = " + std::to_string(accountId));
    }
};

// The raw values are stored in the database, so renaming one would make problems already saved
// unreadable. The JSON form is the same word in quotes.
TEST_F(IngestionAccountsTest, ProblemRawValuesAndJsonForm)
{
    struct Case {
        AccountProblem problem;
        std::string rawValue;
    };
    for (const Case& c : std::vector<Case>{{AccountProblem::reauthRequired, "reauth_required"},
             {AccountProblem::adminConsentRequired, "admin_consent_required"},
             {AccountProblem::passwordRejected, "password_rejected"}}) {
        EXPECT_EQ(toString(c.problem), c.rawValue);
        EXPECT_EQ(enumFromString<AccountProblem>(c.rawValue), c.problem);
        EXPECT_EQ(StoredForms::writeJson(JsonCoding<AccountProblem>::encode(c.problem)), "\"" + c.rawValue + "\"");
    }
    // The enumerator's own spelling is not a raw value and is not accepted in its place.
    EXPECT_EQ(enumFromString<AccountProblem>("reauthRequired"), std::nullopt);
}

// The accounts are created out of order, so creation order alone cannot pass: by position the
// third comes first, then the second and fourth, tied at 1 and settled by id, then the first.
TEST_F(IngestionAccountsTest, AllAccountsOrderBySortPositionThenId)
{
    const auto late = addAccount("late@example.org", AccountKind::imap, 2);
    const auto tiedFirst = addAccount("first@example.org", AccountKind::gmail, 1);
    const auto early = addAccount("early@example.org", AccountKind::graph, 0);
    const auto tiedSecond = addAccount("second@example.org", AccountKind::icloud, 1);

    std::vector<std::int64_t> ids;
    for (const Account& account : Ingestion(store).allAccounts()) {
        ids.push_back(*account.id);
    }
    EXPECT_EQ(ids, (std::vector<std::int64_t>{*early.id, *tiedFirst.id, *tiedSecond.id, *late.id}));
    // Compares the whole record, so a column lost on the way in or out shows up here too.
    EXPECT_EQ(Ingestion(store).allAccounts().front(), early);
}

TEST_F(IngestionAccountsTest, AccountLookups)
{
    const auto imap = addAccount("Anna.Berg@Example.ORG", AccountKind::imap);

    EXPECT_EQ(Ingestion(store).account(*imap.id), imap);
    EXPECT_EQ(Ingestion(store).account(*imap.id + 100), std::nullopt);

    // The address matches in any case, while the record returned keeps the spelling it was saved
    // with. The kind is part of the key: the same address under gmail finds nothing.
    EXPECT_EQ(Ingestion(store).account(AccountKind::imap, "anna.berg@example.org"), imap);
    EXPECT_EQ(Ingestion(store).account(AccountKind::imap, "ANNA.BERG@EXAMPLE.ORG"), imap);
    EXPECT_EQ(Ingestion(store).account(AccountKind::gmail, "anna.berg@example.org"), std::nullopt);
    EXPECT_EQ(Ingestion(store).account(AccountKind::imap, "anna.berg@example.com"), std::nullopt);
    // Case is folded across Unicode, as in the keychain's item names: both forms name one password.
    const auto accented = addAccount("émile@example.org", AccountKind::imap);
    // Folding removes only the difference of case. The accent still counts, so the plain "e" below
    // finds no account.
    EXPECT_EQ(Ingestion(store).account(AccountKind::imap, "émile@example.org"), accented);
    EXPECT_EQ(Ingestion(store).account(AccountKind::imap, "Émile@example.org"), accented);
    EXPECT_EQ(Ingestion(store).account(AccountKind::imap, "emile@example.org"), std::nullopt);
}

// The result is the largest position plus one, or 0 without accounts. Positions 0, 5 and 1 give 6:
// gaps are not filled, and a count of the accounts would give 3, a place before the one at 5.
TEST_F(IngestionAccountsTest, NextSortOrderFollowsTheLargestPosition)
{
    EXPECT_EQ(Ingestion(store).nextAccountSortOrder(), 0);
    addAccount("a@example.org", AccountKind::imap, 0);
    EXPECT_EQ(Ingestion(store).nextAccountSortOrder(), 1);
    addAccount("b@example.org", AccountKind::imap, 5);
    addAccount("c@example.org", AccountKind::imap, 1);
    EXPECT_EQ(Ingestion(store).nextAccountSortOrder(), 6);
}

TEST_F(IngestionAccountsTest, ServerConfigIsSavedWholeOnePerAccount)
{
    const auto account = addAccount("a@example.org");
    EXPECT_EQ(Ingestion(store).serverConfig(*account.id), std::nullopt);

    ServerConfig config{.accountId = *account.id,
        .imapHost = "imap.example.org",
        .imapPort = 993,
        .imapSecurity = ServerSecurity::tls,
        .smtpHost = "smtp.example.org",
        .smtpPort = 587,
        .smtpSecurity = ServerSecurity::starttls,
        .username = "anna"};
    Ingestion(store).saveServerConfig(config);
    EXPECT_EQ(Ingestion(store).serverConfig(*account.id), config);

    // Only three fields change, but the record is saved whole, so the others must come back as
    // they were first given.
    config.imapHost = "mail.example.org";
    config.imapSecurity = ServerSecurity::starttls;
    config.imapPort = 143;
    Ingestion(store).saveServerConfig(config);
    EXPECT_EQ(Ingestion(store).serverConfig(*account.id), config);
    // A second row for the account would show that the save had inserted instead of rewriting.
    EXPECT_EQ(integer("SELECT COUNT(*) FROM server_config"), 1);

    // No account has this id, so the save has to fail and not leave a configuration without an
    // owner.
    config.accountId = *account.id + 100;
    EXPECT_THROW(Ingestion(store).saveServerConfig(config), DatabaseError);
}

// The default address starts with "z" and is passed second, so neither the order of the addresses
// nor that of the call would put it first.
TEST_F(IngestionAccountsTest, IdentitiesListTheDefaultFirstThenByAddress)
{
    const auto account = addAccount("a@example.org");
    const auto other = addAccount("b@example.org");
    Ingestion(store).replaceProviderIdentities(*account.id,
        {identity("b@example.org"), identity("z@example.org", "Zed", true), identity("B@example.net"),
            identity("a@example.org")});
    // Gives another account an identity, which must not appear in the first one's list.
    Ingestion(store).replaceProviderIdentities(*other.id, {identity("elsewhere@example.org")});

    std::vector<std::string> emails;
    for (const Identity& stored : Ingestion(store).identities(*account.id)) {
        emails.push_back(stored.email);
    }
    // Byte order: upper-case letters sort before lower-case ones.
    EXPECT_EQ(emails, (std::vector<std::string>{"z@example.org", "B@example.net", "a@example.org", "b@example.org"}));
    // An unknown account gives an empty list and no exception.
    EXPECT_TRUE(Ingestion(store).identities(*account.id + 100).empty());
}

TEST_F(IngestionAccountsTest, ReplacingProviderIdentitiesKeepsManualOnesAndDropsConflicts)
{
    const auto account = addAccount("a@example.org");
    // The manual identity is inserted directly, because replaceProviderIdentities stores whatever
    // it is given as a provider identity.
    write([&](Connection& db) {
        Identity manual = identity("Anna@Example.org", "Anna (manual)", true, IdentitySource::manual);
        manual.accountId = *account.id;
        insert(db, manual);
    });
    Ingestion(store).replaceProviderIdentities(*account.id, {identity("old@example.org")});

    Identity given = identity("anna@example.org", "Anna (provider)");
    given.accountId = *account.id + 100;    // the call's account wins
    given.source = IdentitySource::manual;  // and every given identity is a provider one
    Identity first = identity("team@example.org", "First");
    Identity repeat = identity("TEAM@example.org", "Repeat", true);
    Ingestion(store).replaceProviderIdentities(*account.id, {given, first, repeat});

    const auto stored = Ingestion(store).identities(*account.id);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].email, "Anna@Example.org");
    EXPECT_EQ(stored[0].name, "Anna (manual)");
    EXPECT_EQ(stored[0].source, IdentitySource::manual);
    EXPECT_EQ(stored[1].email, "team@example.org");
    EXPECT_EQ(stored[1].name, "First");
    // The dropped repeat was marked as default. Its flag goes with it and is not merged into the
    // entry that stays.
    EXPECT_FALSE(stored[1].isDefault);
    EXPECT_EQ(stored[1].source, IdentitySource::provider);
    EXPECT_EQ(stored[1].accountId, *account.id);

    // An empty list is a valid replacement: it removes the provider identities and leaves the
    // manual one.
    Ingestion(store).replaceProviderIdentities(*account.id, {});
    ASSERT_EQ(Ingestion(store).identities(*account.id).size(), 1u);
    EXPECT_EQ(Ingestion(store).identities(*account.id)[0].source, IdentitySource::manual);
}

TEST_F(IngestionAccountsTest, FailedIdentityReplacementKeepsThePreviousSet)
{
    const auto account = addAccount("a@example.org");
    Ingestion(store).replaceProviderIdentities(*account.id, {identity("old@example.org")});

    Identity broken = identity("new2@example.org");
    broken.signatureId = 999;  // no such signature: the foreign key refuses it
    EXPECT_THROW(
        Ingestion(store).replaceProviderIdentities(*account.id, {identity("new1@example.org"), broken}), DatabaseError);

    const auto stored = Ingestion(store).identities(*account.id);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].email, "old@example.org");

    // An unknown account is refused as well once there is an identity to store for it.
    EXPECT_THROW(
        Ingestion(store).replaceProviderIdentities(*account.id + 100, {identity("x@example.org")}), DatabaseError);
}

TEST_F(IngestionAccountsTest, ImapCursorIsOneRowPerMailboxRewrittenFieldByField)
{
    const auto account = addAccount("a@example.org");
    const auto inbox = addMailbox(*account.id, "INBOX");
    const auto other = addMailbox(*account.id, "Other");
    EXPECT_EQ(Ingestion(store).mailboxSyncState(inbox), std::nullopt);

    // The last three arguments are uidvalidity, uidnext and highestmodseq. All are plain numbers
    // that the compiler would let change places, so each has its own value here.
    Ingestion(store).saveImapSyncState(*account.id, inbox, 7, 100, 5000);
    const auto first = Ingestion(store).mailboxSyncState(inbox);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->accountId, *account.id);
    EXPECT_EQ(first->mailboxId, inbox);
    EXPECT_EQ(first->uidvalidity, 7);
    EXPECT_EQ(first->uidnext, 100);
    EXPECT_EQ(first->highestmodseq, 5000);
    // Stamped by the store's clock.
    EXPECT_EQ(first->lastSyncAt, clock->now());
    EXPECT_EQ(first->graphDeltaLink, std::nullopt);

    // Fields the IMAP save does not own survive it.
    write([&](Connection& db) {
        // Fills the columns of the other sync methods by SQL, so the next save meets a row in
        // which they are set.
        db.execute("UPDATE sync_state SET gmail_history_id = 'h1', graph_delta_link = 'd1', "
                   "last_full_sync_at = '2025-03-01 09:00:00.000' WHERE id = ?",
            *first->id);
    });
    // An absent highestmodseq is written as NULL. The 5000 from before must not stay, as it would
    // then stand beside a uidnext it was not saved with.
    Ingestion(store).saveImapSyncState(*account.id, inbox, 7, 120, std::nullopt);
    const auto second = Ingestion(store).mailboxSyncState(inbox);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->id, first->id);
    EXPECT_EQ(second->uidnext, 120);
    EXPECT_EQ(second->highestmodseq, std::nullopt);
    EXPECT_EQ(second->gmailHistoryId, "h1");
    EXPECT_EQ(second->graphDeltaLink, "d1");
    // The stored text names no time zone and is read as UTC: the value is 483561 hours after the
    // epoch, which is 20148 days and 9 hours.
    EXPECT_EQ(second->lastFullSyncAt, TimePoint{1'740'819'600'000ms});
    EXPECT_EQ(integer("SELECT COUNT(*) FROM sync_state"), 1);

    Ingestion(store).saveImapSyncState(*account.id, other, 1, 1, 1);
    EXPECT_EQ(integer("SELECT COUNT(*) FROM sync_state"), 2);
    EXPECT_EQ(Ingestion(store).mailboxSyncState(inbox)->uidnext, 120);
    // Rows of mailboxes are not taken for the account's own cursor, which does not exist yet.
    EXPECT_EQ(Ingestion(store).accountSyncState(*account.id), std::nullopt);
}

// SQLite integers are signed 64-bit, so a modSeq from 2^63 up is stored as the negative number
// with the same bits: 2^63 becomes the smallest int64 and 2^64-1 becomes -1. Casting back restores
// it. SQL that compares or sorts this column would put such values below 0. The 32-bit values fit
// and stay positive.
TEST_F(IngestionAccountsTest, ImapCursorsKeepEveryBitOfUnsignedValues)
{
    constexpr auto u32max = std::numeric_limits<std::uint32_t>::max();
    constexpr auto u64max = std::numeric_limits<std::uint64_t>::max();
    constexpr auto i64max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    struct Case {
        std::uint32_t uidValidity;
        std::uint32_t uidNext;
        std::uint64_t modSeq;
        // What the signed column holds.
        std::int64_t storedModSeq;
    };
    const auto account = addAccount("a@example.org");
    const auto inbox = addMailbox(*account.id, "INBOX");
    for (const Case& c :
        std::vector<Case>{{0, 0, 0, 0}, {u32max, u32max, i64max, std::numeric_limits<std::int64_t>::max()},
            {u32max - 1, 1, i64max + 1, std::numeric_limits<std::int64_t>::min()}, {1, u32max, u64max, -1}}) {
        SCOPED_TRACE(c.modSeq);
        Ingestion(store).saveImapSyncState(*account.id, inbox, c.uidValidity, c.uidNext, c.modSeq);

        // A value stored as REAL would lose low bits above 2^53, and typeof would show it. The
        // queries here need no WHERE clause, since each round rewrites the one row.
        EXPECT_EQ(text("SELECT typeof(uidvalidity) || typeof(uidnext) || typeof(highestmodseq) FROM sync_state"),
            "integerintegerinteger");
        EXPECT_EQ(integer("SELECT highestmodseq FROM sync_state"), c.storedModSeq);
        const auto state = Ingestion(store).mailboxSyncState(inbox);
        ASSERT_TRUE(state);
        EXPECT_EQ(static_cast<std::uint32_t>(*state->uidvalidity), c.uidValidity);
        EXPECT_EQ(*state->uidvalidity, static_cast<std::int64_t>(c.uidValidity));
        EXPECT_EQ(*state->uidnext, static_cast<std::int64_t>(c.uidNext));
        EXPECT_EQ(static_cast<std::uint64_t>(*state->highestmodseq), c.modSeq);
    }
}

// The delta link and the IMAP fields share a mailbox's row, and each save writes only its own
// columns. Saving them in turn must therefore lose nothing of the other's.
TEST_F(IngestionAccountsTest, DeltaLinkIsSetAndClearedOnTheMailboxRow)
{
    const auto account = addAccount("a@example.org", AccountKind::graph);
    const auto folder = addMailbox(*account.id, "AAMk-folder");

    Ingestion(store).saveMailboxSyncState(*account.id, folder, std::string("https://graph.example/delta?token=1"));
    const auto first = Ingestion(store).mailboxSyncState(folder);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->graphDeltaLink, "https://graph.example/delta?token=1");
    EXPECT_TRUE(first->lastSyncAt);
    EXPECT_EQ(first->uidvalidity, std::nullopt);

    // The IMAP fields are left as they were.
    Ingestion(store).saveImapSyncState(*account.id, folder, 3, 4, 5);
    // Passing no link clears the column and keeps the row, with its id and its IMAP fields.
    Ingestion(store).saveMailboxSyncState(*account.id, folder, std::nullopt);
    const auto cleared = Ingestion(store).mailboxSyncState(folder);
    ASSERT_TRUE(cleared);
    EXPECT_EQ(cleared->id, first->id);
    EXPECT_EQ(cleared->graphDeltaLink, std::nullopt);
    EXPECT_EQ(cleared->uidvalidity, 3);
    EXPECT_EQ(cleared->uidnext, 4);
    EXPECT_EQ(cleared->highestmodseq, 5);
    EXPECT_EQ(integer("SELECT COUNT(*) FROM sync_state"), 1);
}

// The account's cursor is the row whose mailbox_id is NULL. Unlike the mailbox saves, this one
// replaces every field, so a caller that wants to keep a value has to read the record first and
// save it back.
TEST_F(IngestionAccountsTest, AccountCursorIsWrittenWholeIntoTheOneAccountRow)
{
    const auto account = addAccount("a@example.org", AccountKind::gmail);
    const auto mailbox = addMailbox(*account.id, "INBOX");
    // A mailbox row is there from the start, so the lookup below has something to confuse with the
    // account's row.
    Ingestion(store).saveImapSyncState(*account.id, mailbox, 1, 2, std::nullopt);
    EXPECT_EQ(Ingestion(store).accountSyncState(*account.id), std::nullopt);

    SyncState state;
    state.accountId = *account.id;
    state.gmailHistoryId = "1000";
    state.lastFullSyncAt = created;
    state.lastSyncAt = created;
    Ingestion(store).saveAccountSyncState(state);
    const auto stored = Ingestion(store).accountSyncState(*account.id);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->id);
    // The record was saved without an id. Taking over the stored one lets the next line compare
    // all fields at once.
    state.id = stored->id;
    EXPECT_EQ(*stored, state);

    // A caller that never read the row still updates it, and every field comes from the record.
    SyncState fresh;
    fresh.accountId = *account.id;
    fresh.gmailHistoryId = "2000";
    fresh.lastSyncAt = created + 1h;
    Ingestion(store).saveAccountSyncState(fresh);
    const auto updated = Ingestion(store).accountSyncState(*account.id);
    ASSERT_TRUE(updated);
    EXPECT_EQ(updated->id, stored->id);
    EXPECT_EQ(updated->gmailHistoryId, "2000");
    // The fresh record had no time here, so the one saved earlier is cleared. The last sync time
    // also comes from the record and not from the store's clock.
    EXPECT_EQ(updated->lastFullSyncAt, std::nullopt);
    EXPECT_EQ(updated->lastSyncAt, created + 1h);
    // SQLite treats NULLs as distinct in a unique index, so such an index on mailbox_id would not
    // by itself stop a second account row.
    EXPECT_EQ(integer("SELECT COUNT(*) FROM sync_state WHERE mailbox_id IS NULL"), 1);
    EXPECT_EQ(Ingestion(store).mailboxSyncState(mailbox)->uidnext, 2);
}

// A problem lives in two places, a setting with its name and the account's status, and setProblem
// has to change both together.
TEST_F(IngestionAccountsTest, ProblemMovesTheAccountIntoErrorAndBack)
{
    const auto account = addAccount("a@example.org", AccountKind::gmail);
    const std::string key = "account." + std::to_string(*account.id) + ".problem";
    EXPECT_EQ(Ingestion(store).problem(*account.id), std::nullopt);

    Ingestion(store).setProblem(AccountProblem::reauthRequired, *account.id);
    EXPECT_EQ(Ingestion(store).problem(*account.id), AccountProblem::reauthRequired);
    EXPECT_EQ(status(*account.id), "error");
    // The setting holds the JSON form, so the quotes are part of the stored text.
    EXPECT_EQ(MessageStore(store).setting(key), "\"reauth_required\"");
    // The static form reads through a connection the caller already holds, so it can be part of a
    // larger read.
    EXPECT_EQ(
        read([&](Connection& db) { return Ingestion::problem(db, *account.id); }), AccountProblem::reauthRequired);

    Ingestion(store).setProblem(AccountProblem::adminConsentRequired, *account.id);
    EXPECT_EQ(Ingestion(store).problem(*account.id), AccountProblem::adminConsentRequired);
    // A new problem replaces the one before it under the same key.
    EXPECT_EQ(integer("SELECT COUNT(*) FROM setting"), 1);

    Ingestion(store).setProblem(std::nullopt, *account.id);
    EXPECT_EQ(Ingestion(store).problem(*account.id), std::nullopt);
    EXPECT_EQ(MessageStore(store).setting(key), std::nullopt);
    EXPECT_EQ(status(*account.id), "active");

    // Clearing an absent problem succeeds and changes nothing.
    Ingestion(store).setProblem(std::nullopt, *account.id);
    EXPECT_EQ(status(*account.id), "active");
}

// Clearing turns "error" into "active" and leaves other states alone, so a paused account without
// a problem stays paused. The pause is not remembered behind a problem: paused, then error, then
// cleared ends as active.
TEST_F(IngestionAccountsTest, ClearingLeavesAPausedAccountPausedButAProblemOverridesThePause)
{
    const auto account = addAccount("a@example.org", AccountKind::imap, 0, AccountStatus::paused);
    Ingestion(store).setProblem(std::nullopt, *account.id);
    EXPECT_EQ(status(*account.id), "paused");

    Ingestion(store).setProblem(AccountProblem::passwordRejected, *account.id);
    EXPECT_EQ(status(*account.id), "error");
    Ingestion(store).setProblem(std::nullopt, *account.id);
    EXPECT_EQ(status(*account.id), "active");
}

// The account's id is part of the setting's key, so neither setting nor clearing a problem reaches
// another account.
TEST_F(IngestionAccountsTest, ProblemsOfOneAccountLeaveOthersAlone)
{
    const auto first = addAccount("a@example.org");
    const auto second = addAccount("b@example.org");
    Ingestion(store).setProblem(AccountProblem::passwordRejected, *first.id);
    EXPECT_EQ(Ingestion(store).problem(*second.id), std::nullopt);
    EXPECT_EQ(status(*second.id), "active");
    Ingestion(store).setProblem(std::nullopt, *second.id);
    EXPECT_EQ(Ingestion(store).problem(*first.id), AccountProblem::passwordRejected);
}

// Quotes around the name do not matter: none, two or three on each side give the same problem. The
// name itself must match exactly, including case, and an unknown or empty one reads as no problem
// and does not throw.
TEST_F(IngestionAccountsTest, StoredProblemTextIsReadLeniently)
{
    struct Case {
        std::string stored;
        std::optional<AccountProblem> expected;
    };
    const auto account = addAccount("a@example.org");
    const std::string key = "account." + std::to_string(*account.id) + ".problem";
    for (const Case& c : std::vector<Case>{{"\"\"reauth_required\"\"", AccountProblem::reauthRequired},
             {"\"\"\"admin_consent_required\"\"\"", AccountProblem::adminConsentRequired},
             {"password_rejected", AccountProblem::passwordRejected}, {"\"Reauth_Required\"", std::nullopt},
             {"\"offline\"", std::nullopt}, {"\"\"", std::nullopt}, {"", std::nullopt}}) {
        SCOPED_TRACE(c.stored);
        // Writes the raw text past setProblem, which could only store well-formed names.
        MessageStore(store).setSetting(key, c.stored);
        EXPECT_EQ(Ingestion(store).problem(*account.id), c.expected);
    }
}

TEST_F(IngestionAccountsTest, FailedProblemWriteLeavesStatusAndSettingUnchanged)
{
    const auto account = addAccount("a@example.org");
    // The setting write fails after the status update has run.
    write([](Connection& db) {
        // ABORT undoes only the statement that failed and leaves the transaction open, so the
        // status update before it is undone only if setProblem rolls the transaction back. A TEMP
        // trigger exists only on the connection that created it, so this test depends on
        // setProblem writing through that same connection.
        db.execute("CREATE TEMP TRIGGER refuse_setting BEFORE INSERT ON setting "
                   "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    });
    EXPECT_THROW(Ingestion(store).setProblem(AccountProblem::passwordRejected, *account.id), DatabaseError);
    EXPECT_EQ(status(*account.id), "active");
    EXPECT_EQ(Ingestion(store).problem(*account.id), std::nullopt);
}

}  // namespace
}  // namespace corvane
