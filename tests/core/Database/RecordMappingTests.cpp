/*
 * Checks how record structs are mapped to the tables of the application's database and back. Most
 * tests open one write on a fresh in-memory database, store records through the mapping functions,
 * and compare what they read back with both the original record and the raw column text seen
 * through plain SQL. Reading both ways matters, because a wrong encoding that is undone by an
 * equally wrong decoding would pass a round trip alone. The remaining tests compare the mapping
 * with the schema itself: column names, column sets and CHECK lists. A small record defined here
 * covers stored forms that need their own table.
 */
#include "CoreModel/AIMode.h"
#include "CoreModel/AccountKind.h"
#include "CoreModel/AccountStatus.h"
#include "CoreModel/AuthMethod.h"
#include "CoreModel/BodyState.h"
#include "CoreModel/ContactSource.h"
#include "CoreModel/IdentitySource.h"
#include "CoreModel/MailboxRole.h"
#include "CoreModel/OutboxState.h"
#include "CoreModel/ScreenerDecision.h"
#include "CoreModel/ServerSecurity.h"
#include "ForeignLocaleAndZone.h"
#include "Storage/AppDatabase.h"
#include "Database/DatabaseError.h"
#include "Storage/Records.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <set>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using TimePoint = std::chrono::system_clock::time_point;

// 2025-03-01 09:15:30.250 UTC
constexpr TimePoint sample{1'740'820'530'250ms};

// Each test gets its own fixture object and with it a new in-memory database, so ids and rows
// never carry over from one test to the next.
class RecordMappingTest : public ::testing::Test {
protected:
    // Runs the body on the writer connection and hands back its result. An ASSERT_ macro inside
    // the body leaves only that lambda, so code placed after the write would still run.
    template <class Body>
    auto write(Body&& body)
    {
        return database_->writer().write(std::forward<Body>(body));
    }

    // Builds an account without an id and without a provider, leaving the status and the AI mode
    // at the struct's defaults. Tests that compare whole records rely on the fixed creation time,
    // which has no fraction below a millisecond.
    static Account account(std::string email, AccountKind kind = AccountKind::imap)
    {
        return Account{
            .kind = kind, .email = std::move(email), .displayName = "Work", .color = "teal", .createdAt = sample};
    }

    // Takes the first column of the first row without checking that there is a row, so the query
    // must always yield one, as count(*) does.
    static std::int64_t count(Connection& db, const std::string& sql)
    {
        auto statement = db.prepare(sql);
        statement.step();
        return statement.columnInt64(0);
    }

    // An SQL NULL comes back as the word NULL, which lets a test tell it from an empty text. A
    // query without a row is not detected here either.
    static std::string text(Connection& db, const std::string& sql)
    {
        auto statement = db.prepare(sql);
        statement.step();
        return statement.isNull(0) ? "NULL" : statement.columnText(0);
    }

private:
    std::shared_ptr<AppDatabase> database_ = AppDatabase::inMemory();
};

// Reads a record back by its key.
template <AutoIncrementedMappedRecord Record>
std::optional<Record> reread(Connection& db, const Record& record)
{
    // The id is dereferenced unchecked: the record must have been inserted or given an id before.
    return fetchByKey<Record>(db, *record.id);
}

// This and the next two overloads serve records without a generated id, which the constrained
// template above does not accept. Here the account id is the whole key, so an account has at most
// one such row.
std::optional<ServerConfig> reread(Connection& db, const ServerConfig& record)
{
    return fetchByKey<ServerConfig>(db, record.accountId);
}

std::optional<Setting> reread(Connection& db, const Setting& record)
{
    return fetchByKey<Setting>(db, record.key);
}

std::optional<MessageMailbox> reread(Connection& db, const MessageMailbox& record)
{
    // The key has two parts, and they are passed in the order message, then mailbox.
    return fetchByKey<MessageMailbox>(db, record.messageId, record.mailboxId);
}

// Inserts the full value and reads it back; updates the row to the sparse value (every
// optional absent) and reads that back; then deletes it.
template <class Record>
void expectStoredAndReadBack(Connection& db, Record full, Record sparse)
{
    // The function is instantiated for many records, so failures need the table name to show which
    // one went wrong.
    SCOPED_TRACE(std::string(databaseTableName<Record>));
    insert(db, full);
    // insert() has written the new id into the local copy by now, where the record has one. The
    // check stops the function before reread() could dereference an empty id.
    ASSERT_TRUE(primaryKey(full));
    EXPECT_EQ(reread(db, full), full);

    // The sparse value is built without an id and has to take over the one just generated, or
    // update() would find no row. Records with other keys must be passed in with the same key in
    // both values, as both settings with "account.1.problem" are.
    if constexpr (AutoIncrementedMappedRecord<Record>) {
        sparse.id = full.id;
    }
    update(db, sparse);
    // Equality here shows that update() also writes absent optionals, clearing what the full value
    // had stored, and does not skip them.
    EXPECT_EQ(reread(db, sparse), sparse);
    // Only containment is checked, because the table may hold other rows that the caller needs,
    // such as the parent mailbox.
    EXPECT_THAT(fetchAll<Record>(db), ::testing::Contains(sparse));

    EXPECT_TRUE(deleteOne(db, sparse));
    EXPECT_EQ(reread(db, sparse), std::nullopt);
    // The second delete finds no row and reports false; a missing row is not an error for a
    // delete.
    EXPECT_FALSE(deleteOne(db, sparse));
}

TEST(RecordColumns, FollowTheSnakeCaseRuleAndBack)
{
    // The rule puts an underscore before each capital and lowers it, so "replyToJson" gives
    // "reply_to_json". A key without capitals, like "uidvalidity", stays as it is. Each pair is
    // checked in both directions, since the mapping must be reversible.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"id", "id"},
        {"displayName", "display_name"},
        {"gmailHistoryId", "gmail_history_id"},
        {"uidvalidity", "uidvalidity"},
        {"replyToJson", "reply_to_json"},
        {"referencesHeader", "references_header"},
        {"lastFullSyncAt", "last_full_sync_at"},
    };
    for (const auto& [key, column] : cases) {
        EXPECT_EQ(columnNameForKey(key), column);
        EXPECT_EQ(keyForColumnName(column), key);
    }
}

TEST_F(RecordMappingTest, EveryRecordMapsExactlyTheColumnsOfItsTable)
{
    // The type_identity argument carries the record type into the lambda, because a template
    // parameter of a lambda is easiest to deduce from an argument. The second argument names table
    // columns for which the record has no field.
    const auto expectColumns = [&]<class Record>(std::type_identity<Record>, std::set<std::string> notCarried) {
        write([&](Connection& db) {
            std::set<std::string> tableColumns;
            auto info = db.prepare("SELECT name FROM pragma_table_info(?)");
            info.bind(1, databaseTableName<Record>);
            while (info.step()) {
                tableColumns.insert(info.columnText(0));
            }
            const auto& columns = detail::layoutOf<Record>().columns;
            std::set<std::string> mapped(columns.begin(), columns.end());
            mapped.insert(notCarried.begin(), notCarried.end());
            // Comparing whole sets catches both kinds of drift: a column added to the table
            // without a field, and a field whose column does not exist.
            EXPECT_EQ(mapped, tableColumns) << databaseTableName<Record>;
        });
    };
    expectColumns(std::type_identity<Account>{}, {});
    expectColumns(std::type_identity<ServerConfig>{}, {});
    expectColumns(std::type_identity<Identity>{}, {});
    expectColumns(std::type_identity<SyncState>{}, {});
    expectColumns(std::type_identity<PendingOperation>{}, {});
    expectColumns(std::type_identity<Setting>{}, {});
    expectColumns(std::type_identity<Mailbox>{}, {});
    expectColumns(std::type_identity<MailThread>{}, {});
    // The database has this column but Message has no field for it. Another test checks that
    // updating a message leaves its value alone.
    expectColumns(std::type_identity<Message>{}, {"screener_state"});
    expectColumns(std::type_identity<MessageMailbox>{}, {});
    expectColumns(std::type_identity<Attachment>{}, {"kind", "message_date", "account_id", "sender_addr", "search_text"});
    expectColumns(std::type_identity<Contact>{}, {});
    expectColumns(std::type_identity<ContactAddress>{}, {});
}

TEST_F(RecordMappingTest, EveryRecordRoundTripsWithAndWithoutItsOptionalFields)
{
    write([&](Connection& db) {
        // The rows made first are parents: the records below refer to them by id, so they must
        // exist before the round trips start and stay until the end.
        Account owner = account("owner@example.org");
        insert(db, owner);
        const std::int64_t accountId = *owner.id;
        // The signature is written with plain SQL, so its date has to be put into the stored text
        // form by hand.
        db.execute("INSERT INTO signature (account_id, name, created_at) VALUES (?, 'Work', ?)", accountId,
            StoredForms::formatDate(sample));
        // This has to follow the insert directly, as the next insert on the connection replaces
        // the value.
        const std::int64_t signatureId = db.lastInsertRowId();
        Mailbox parent(std::nullopt, accountId, "INBOX", "Inbox", std::nullopt, MailboxRole::inbox);
        insert(db, parent);
        MailThread thread{.accountId = accountId, .subjectNorm = "hello", .lastDate = sample};
        insert(db, thread);
        Message parentMessage{.accountId = accountId, .remoteId = "1:1:INBOX", .date = sample};
        insert(db, parentMessage);
        Contact contact{.name = "Ada", .source = ContactSource::sent};
        insert(db, contact);

        // The two addresses differ only in case and are the same row's value before and after the
        // update, so any folding of case on the way would show. The full name has quotes and
        // non-ASCII letters. The sparse creation time lies one millisecond before the epoch, where
        // rounding towards zero instead of down would give a different date.
        expectStoredAndReadBack(db,
            Account{.kind = AccountKind::gmail,
                .email = "Ada@Example.org",
                .displayName = "Åsa \"Ada\" Öberg",
                .color = "indigo",
                .status = AccountStatus::paused,
                .aiMode = AIMode::byok,
                .aiProvider = "provider",
                .sortOrder = -4,
                .createdAt = sample},
            Account{.kind = AccountKind::graph,
                .email = "ada@example.org",
                .displayName = "",
                .color = "red",
                .status = AccountStatus::error,
                .aiMode = AIMode::off,
                .sortOrder = 9,
                .createdAt = TimePoint{} - 1ms});
        expectStoredAndReadBack(db,
            ServerConfig{.accountId = accountId,
                .imapHost = "imap.example.org",
                .imapPort = 993,
                .imapSecurity = ServerSecurity::tls,
                .smtpHost = "smtp.example.org",
                .smtpPort = 587,
                .smtpSecurity = ServerSecurity::starttls,
                .username = "ada",
                .authMethod = AuthMethod::xoauth2},
            ServerConfig{.accountId = accountId,
                .imapHost = "h",
                .imapPort = 143,
                .imapSecurity = ServerSecurity::starttls,
                .smtpHost = "s",
                .smtpPort = 465,
                .smtpSecurity = ServerSecurity::tls,
                .username = "",
                .authMethod = AuthMethod::password});
        expectStoredAndReadBack(db,
            Identity{.accountId = accountId,
                .email = "ada@example.org",
                .name = "Ada",
                .signatureId = signatureId,
                .isDefault = true,
                .source = IdentitySource::manual},
            Identity{.accountId = accountId,
                .email = "ada@example.org",
                .name = "",
                .isDefault = false,
                .source = IdentitySource::provider});
        // The largest 64-bit integer has no exact double, so passing it through a floating-point
        // value would break the comparison. The sparse value has nothing but the account, which
        // makes every optional column NULL at once.
        expectStoredAndReadBack(db,
            SyncState{.accountId = accountId,
                .mailboxId = parent.id,
                .uidvalidity = 1'700'000,
                .uidnext = 42,
                .highestmodseq = std::numeric_limits<std::int64_t>::max(),
                .gmailHistoryId = "987",
                .graphDeltaLink = "https://example.org/delta",
                .lastFullSyncAt = sample - 1h,
                .lastSyncAt = sample},
            SyncState{.accountId = accountId});
        expectStoredAndReadBack(db,
            PendingOperation{.accountId = accountId,
                .op = "move",
                .payload = R"({"messageId":1})",
                .attempts = 3,
                .lastError = "network",
                .createdAt = sample},
            PendingOperation{.accountId = accountId, .op = "seen", .payload = "{}", .createdAt = sample});
        expectStoredAndReadBack(db, Setting{.key = "account.1.problem", .valueJson = R"("needsSignIn")"},
            Setting{.key = "account.1.problem", .valueJson = "true"});
        // The parent is the INBOX row inserted above. The sparse mailbox leaves out the parent and
        // the role, among others, and so relies on the constructor's defaults.
        expectStoredAndReadBack(db,
            Mailbox(std::nullopt, accountId, "[Gmail]/Receipts", "Receipts", "Inbox/Receipts", MailboxRole::archive,
                true, parent.id, true, 2, 9, 3),
            Mailbox(std::nullopt, accountId, "Other", "Other"));
        expectStoredAndReadBack(db,
            MailThread{.accountId = accountId,
                .remoteThreadId = "t-1",
                .subjectNorm = "re",
                .lastDate = sample,
                .messageCount = 4,
                .unreadCount = 1},
            MailThread{.accountId = accountId, .lastDate = sample});
        // The recipient lists mix a given name, an absent one and an empty one, and the last two
        // must stay distinct after reading. The reply address holds a quote and a backslash, which
        // both need escaping in JSON.
        expectStoredAndReadBack(db,
            Message{.accountId = accountId,
                .threadId = thread.id,
                .remoteId = "7:42:INBOX",
                .messageIdHeader = "<a@example.org>",
                .inReplyTo = "<b@example.org>",
                .references = "<c@example.org> <b@example.org>",
                .subject = "Hello",
                .fromName = "Bea",
                .fromAddr = "bea@example.org",
                .to = {{.name = "Ada", .address = "ada@example.org"}, {.address = "x@example.org"}},
                .cc = {{.name = "", .address = "cc@example.org"}},
                .bcc = {{.address = "bcc@example.org"}},
                .replyTo = {{.name = "Zoë \"Z\"", .address = "z\\@example.org"}},
                .date = sample,
                .snippet = "Hi there",
                .size = 2048,
                .isSeen = true,
                .isFlagged = true,
                .isAnswered = true,
                .isDraft = true,
                .hasAttachments = true,
                .listUnsubscribe = "<mailto:u@example.org>",
                .listUnsubscribePost = "List-Unsubscribe=One-Click",
                .authResults = "pass",
                .spamScore = 0.25,
                .phishingFlags = "none",
                .bodyState = BodyState::full,
                .bodyBlob = std::string(64, 'a'),
                .category = "social",
                .htmlBlob = std::string(64, 'b'),
                .snoozedUntil = sample + 24h,
                .indexedAt = sample + 1s},
            Message{.accountId = accountId, .remoteId = "7:43:INBOX", .date = sample});
        // Both values share the two-part key and differ only in the uid, so the update changes the
        // same row from 42 to NULL.
        expectStoredAndReadBack(db, MessageMailbox{.messageId = *parentMessage.id, .mailboxId = *parent.id, .uid = 42},
            MessageMailbox{.messageId = *parentMessage.id, .mailboxId = *parent.id});
        expectStoredAndReadBack(db,
            Attachment{.messageId = *parentMessage.id,
                .partId = "2",
                .filename = "a.pdf",
                .mimeType = "application/pdf",
                .size = 10,
                .contentId = "<cid@x>",
                .isInline = true,
                .blob = std::string(64, 'c'),
                .quarantined = false},
            Attachment{.messageId = *parentMessage.id,
                .partId = "3",
                .filename = "",
                .mimeType = "text/plain",
                .size = 0,
                .isInline = false,
                .quarantined = true});
        expectStoredAndReadBack(db,
            Contact{.name = "Bea", .source = ContactSource::macos, .lastContacted = sample, .sendCount = 5},
            Contact{.name = "", .source = ContactSource::manual});
        // Only the case of the address changes, on the same row, and the new spelling must be read
        // back exactly.
        expectStoredAndReadBack(db, ContactAddress{.contactId = *contact.id, .address = "bea@example.org"},
            ContactAddress{.contactId = *contact.id, .address = "BEA@example.org"});
    });
}

// A plain SQLite integer key takes the highest existing id plus one, so deleting the newest row
// would free its id for the next insert. The ids must keep growing instead, or something still
// holding the old id would reach a different account.
TEST_F(RecordMappingTest, InsertedIdsGrowAndAreNeverReusedAfterADelete)
{
    write([&](Connection& db) {
        Account first = account("a@example.org");
        EXPECT_EQ(first.id, std::nullopt);
        insert(db, first);
        ASSERT_TRUE(first.id);
        EXPECT_EQ(fetchByKey<Account>(db, *first.id), first);

        Account second = account("b@example.org");
        insert(db, second);
        ASSERT_TRUE(second.id);
        EXPECT_GT(*second.id, *first.id);

        // Deleting by key leaves the record in memory untouched, so its id is still there for the
        // comparison with the third one.
        EXPECT_TRUE(deleteByKey<Account>(db, *second.id));
        EXPECT_FALSE(deleteByKey<Account>(db, *second.id));
        Account third = account("c@example.org");
        insert(db, third);
        EXPECT_GT(*third.id, *second.id);
    });
}

TEST_F(RecordMappingTest, SaveInsertsWhenNoRowHasTheKeyAndUpdatesOtherwise)
{
    write([&](Connection& db) {
        Account unknown = account("a@example.org");
        // No row has this id yet. save() must then insert under the given id rather than fail or
        // choose another.
        unknown.id = 42;
        save(db, unknown);
        EXPECT_EQ(unknown.id, 42);
        EXPECT_EQ(fetchByKey<Account>(db, 42), unknown);

        unknown.displayName = "Home";
        save(db, unknown);
        // Comparing the whole table with a one-element list shows both that the name changed and
        // that no second row was added.
        EXPECT_EQ(fetchAll<Account>(db), std::vector{unknown});

        Account fresh = account("b@example.org");
        save(db, fresh);
        ASSERT_TRUE(fresh.id);
        // A record without an id gets a generated one, which continues above the highest id used
        // so far, even one chosen by hand.
        EXPECT_GT(*fresh.id, 42);
    });
}

TEST_F(RecordMappingTest, UpdateOfAMissingRowFailsAndChangesNothing)
{
    write([&](Connection& db) {
        const Setting setting{.key = "screener.enabled.1", .valueJson = "true"};
        // The exception is caught by hand because its table and key are checked too. The key is
        // given as an SQL-like condition with the text quoted, which makes the message readable
        // for any kind of key.
        try {
            update(db, setting);
            ADD_FAILURE() << "updated a setting that does not exist";
        } catch (const RecordNotFound& error) {
            EXPECT_EQ(error.table(), "setting");
            EXPECT_EQ(error.key(), "key = 'screener.enabled.1'");
        }
        // update() must not fall back to inserting; that is what save() is for.
        EXPECT_EQ(count(db, "SELECT count(*) FROM setting"), 0);

        // A record that has no id and one whose id matches no row fail in the same way, though the
        // first has no key to search for.
        Account withoutId = account("a@example.org");
        EXPECT_THROW(update(db, withoutId), RecordNotFound);
        Account unknownId = account("a@example.org");
        unknownId.id = 7;
        EXPECT_THROW(update(db, unknownId), RecordNotFound);
        EXPECT_EQ(count(db, "SELECT count(*) FROM account"), 0);
        // Unlike update(), deleting a record without an id is not an error. It has no primary key,
        // so there is nothing to delete.
        EXPECT_FALSE(deleteOne(db, withoutId));
        EXPECT_EQ(primaryKey(withoutId), std::nullopt);
    });
}

TEST_F(RecordMappingTest, SavingASettingTwiceLeavesOneRowWithTheLaterValue)
{
    write([&](Connection& db) {
        save(db, Setting{.key = "rules.cursor.1", .valueJson = "1"});
        // The key is already taken by the first save, so this one replaces the value. A second
        // insert would violate the key instead.
        save(db, Setting{.key = "rules.cursor.1", .valueJson = "2"});
        EXPECT_EQ(fetchAll<Setting>(db), (std::vector{Setting{.key = "rules.cursor.1", .valueJson = "2"}}));
        // The key is a list of column name and value pairs and is built from the key field alone;
        // the other fields may be left at their defaults.
        EXPECT_EQ(primaryKey(Setting{.key = "rules.cursor.1"}),
            (PrimaryKey{{"key", DatabaseValue(std::string("rules.cursor.1"))}}));
    });
}

TEST_F(RecordMappingTest, AbsentOptionalsAreWrittenAsNull)
{
    write([&](Connection& db) {
        Account owner = account("a@example.org");
        insert(db, owner);
        Mailbox inbox(std::nullopt, *owner.id, "INBOX", "Inbox");
        insert(db, inbox);
        Message message{.accountId = *owner.id, .remoteId = "1", .fromAddr = "b@example.org", .date = sample};
        insert(db, message);
        // NULL and an empty text are different values here: an absent name must come back as
        // absent, not as an empty name.
        EXPECT_EQ(text(db, "SELECT from_name FROM message"), "NULL");
        EXPECT_EQ(fetchByKey<Message>(db, *message.id)->fromName, std::nullopt);

        // This record has no generated id to write back, so a temporary can be inserted. The state
        // below is a variable because insert() fills in its id.
        insert(db, MessageMailbox{.messageId = *message.id, .mailboxId = *inbox.id});
        EXPECT_EQ(text(db, "SELECT uid FROM message_mailbox"), "NULL");
        EXPECT_EQ(fetchAll<MessageMailbox>(db),
            (std::vector{MessageMailbox{.messageId = *message.id, .mailboxId = *inbox.id}}));

        SyncState state{.accountId = *owner.id, .mailboxId = inbox.id};
        insert(db, state);
        // The count is 1 only if all seven columns are NULL in the one row; a single zero or empty
        // text among them would make it 0.
        EXPECT_EQ(count(db,
                      "SELECT count(*) FROM sync_state WHERE uidvalidity IS NULL AND uidnext IS NULL AND "
                      "highestmodseq IS NULL AND gmail_history_id IS NULL AND graph_delta_link IS NULL AND "
                      "last_full_sync_at IS NULL AND last_sync_at IS NULL"),
            1);
    });
}

TEST_F(RecordMappingTest, ColumnsTheRecordDoesNotCarryKeepTheirValues)
{
    write([&](Connection& db) {
        Account owner = account("a@example.org");
        insert(db, owner);
        Message message{.accountId = *owner.id, .remoteId = "1", .date = sample};
        insert(db, message);
        EXPECT_EQ(text(db, "SELECT screener_state FROM message"), "NULL");
        // The value is set behind the record's back. An update that replaced the whole row, or
        // listed columns without a field, would lose it.
        db.execute("UPDATE message SET screener_state = 'pending'");
        auto read = fetchByKey<Message>(db, *message.id);
        ASSERT_TRUE(read);
        read->isSeen = true;
        update(db, *read);
        EXPECT_EQ(text(db, "SELECT screener_state FROM message"), "pending");
        // In SQL the two bars join texts, so "10" means that the seen flag is stored as 1 and the
        // flagged one as 0.
        EXPECT_EQ(text(db, "SELECT is_seen || is_flagged FROM message"), "10");
        // Any non-zero number reads as true.
        db.execute("UPDATE message SET is_flagged = -7");
        EXPECT_TRUE(fetchByKey<Message>(db, *message.id)->isFlagged);

        Attachment attachment{.messageId = *message.id, .partId = "2", .filename = "a.pdf"};
        insert(db, attachment);
        // Attachment has no field for the kind, so this value was supplied by the database when
        // the row was inserted. The update further down must keep the later value "pdf" while it
        // changes the blob.
        EXPECT_EQ(text(db, "SELECT kind FROM attachment"), "other");
        db.execute("UPDATE attachment SET kind = 'pdf'");
        attachment.blob = std::string(64, 'f');
        update(db, attachment);
        EXPECT_EQ(text(db, "SELECT kind FROM attachment"), "pdf");
    });
}

TEST_F(RecordMappingTest, AViolatedConstraintFailsTheInsertAndWritesNothing)
{
    write([&](Connection& db) {
        Account first = account("ada@example.org");
        insert(db, first);
        // The address differs from the first one only in case, and the uniqueness rule ignores
        // that difference.
        Account sameAddress = account("ADA@example.org");
        EXPECT_THROW(insert(db, sameAddress), DatabaseError);
        // The id is set only when the insert succeeds, so a caller can correct the record and
        // insert it again without clearing anything.
        EXPECT_EQ(sameAddress.id, std::nullopt);
        EXPECT_EQ(count(db, "SELECT count(*) FROM account"), 1);

        // The same address is accepted for another kind of account, so uniqueness holds for kind
        // and address together. That this insert works also shows that the failed one did not end
        // the surrounding write.
        Account otherKind = account("ADA@example.org", AccountKind::icloud);
        insert(db, otherKind);
        EXPECT_TRUE(otherKind.id);
    });
}

TEST_F(RecordMappingTest, ColumnsAreMatchedByNameAndExtraOnesAreIgnored)
{
    write([&](Connection& db) {
        Account stored = account("a@example.org");
        stored.aiProvider = "provider";
        insert(db, stored);
        // The query puts an unknown column first and lists created_at twice, so reading by
        // position would mix up the fields.
        EXPECT_EQ(fetchOne<Account>(db, "SELECT 'x' AS unrelated, created_at, * FROM account"), stored);
        // A missing optional column reads as absent.
        Account withoutProvider = stored;
        withoutProvider.aiProvider = std::nullopt;
        // The provider is left out of the columns. Because the field is optional, the row is still
        // readable and the field is absent, although the stored row has a value.
        EXPECT_EQ(fetchOne<Account>(db,
                      "SELECT id, kind, email, display_name, color, status, ai_mode, sort_order, "
                      "created_at FROM account WHERE email = ?",
                      std::string("a@example.org")),
            withoutProvider);
        // A time given as an argument is bound in the same form in which it is stored, and an
        // enumeration as its raw string. Without that the comparisons in SQL would never match.
        EXPECT_EQ(fetchOne<Account>(db, "SELECT * FROM account WHERE created_at = ?", sample), stored);
        EXPECT_EQ(fetchOne<Account>(db, "SELECT * FROM account WHERE kind = ?", AccountKind::gmail), std::nullopt);
    });
}

TEST_F(RecordMappingTest, AnUnreadableRowFailsTheWholeFetchNamingTheColumn)
{
    using Reason = RecordDecodingError::Reason;
    struct Case {
        std::string select;
        Reason reason;
        std::string column;
    };
    // The values are literals in the select list, so they keep their own type without conversion
    // by a column. Enumeration strings must match exactly in case, which is why 'Gmail' is
    // refused. A number such as 1.5 is not cut to an integer, and a blob is not taken as text even
    // if its bytes are letters.
    const std::vector<Case> cases{
        {"'IMAP' AS kind", Reason::unknownEnumValue, "kind"},
        {"'Gmail' AS kind", Reason::unknownEnumValue, "kind"},
        {"'' AS status", Reason::unknownEnumValue, "status"},
        {"NULL AS status", Reason::nullValue, "status"},
        {"NULL AS email", Reason::nullValue, "email"},
        {"x'61' AS email", Reason::typeMismatch, "email"},
        {"'many' AS sort_order", Reason::typeMismatch, "sort_order"},
        {"1.5 AS sort_order", Reason::typeMismatch, "sort_order"},
        {"'soon' AS created_at", Reason::invalidDate, "created_at"},
        {"x'00' AS created_at", Reason::typeMismatch, "created_at"},
    };
    write([&](Connection& db) {
        Account stored = account("a@example.org");
        insert(db, stored);
        Account other = account("b@example.org");
        insert(db, other);
        for (const auto& c : cases) {
            try {
                // The altered column comes before the star, so its name occurs twice in the row.
                // The case works only because the first column of that name is the one that is
                // read.
                fetchAll<Account>(db, "SELECT " + c.select + ", * FROM account");
                ADD_FAILURE() << c.select << " was read";
            } catch (const RecordDecodingError& error) {
                EXPECT_EQ(error.reason(), c.reason) << c.select;
                EXPECT_EQ(error.column(), c.column) << c.select;
            }
        }
        try {
            // Several required columns are missing here. The error names display_name, the first
            // of them in the order of the fields after id, kind and email.
            fetchAll<Account>(db, "SELECT id, kind, email FROM account");
            ADD_FAILURE() << "a row without display_name was read";
        } catch (const RecordDecodingError& error) {
            EXPECT_EQ(error.reason(), Reason::missingColumn);
            EXPECT_EQ(error.column(), "display_name");
        }

        // Written outside the system, past the CHECK constraint: one bad row spoils the list.
        db.execute("PRAGMA ignore_check_constraints = 1");
        db.execute("UPDATE account SET kind = 'IMAP' WHERE email = 'b@example.org'");
        // The check is switched on again so that later writes on this connection are not exempt
        // from it.
        db.execute("PRAGMA ignore_check_constraints = 0");
        // One of the two rows is fine, but a list without the bad one would silently hide an
        // account. The good row can still be fetched by its own key.
        EXPECT_THROW(fetchAll<Account>(db), RecordDecodingError);
        EXPECT_EQ(fetchByKey<Account>(db, *stored.id), stored);
    });
}

TEST_F(RecordMappingTest, DatesAreStoredInUtcAndReadFromEveryStoredForm)
{
    write([&](Connection& db) {
        Account stored = account("a@example.org");
        // The extra 987,654 ns are just under one millisecond. Truncation stores .250, while
        // rounding to the nearest millisecond would store .251.
        stored.createdAt = sample + 987'654ns;
        {
            // Kolkata is five and a half hours ahead of UTC, so a conversion that used local time
            // would write 14:45:30 instead of 09:15:30. The braces limit the foreign settings to
            // the checks that need them.
            ForeignLocaleAndZone foreign;
            ASSERT_EQ(std::string(std::getenv("TZ")), "Asia/Kolkata");
            insert(db, stored);
            EXPECT_EQ(text(db, "SELECT created_at FROM account"), "2025-03-01 09:15:30.250");
            const auto read = fetchByKey<Account>(db, *stored.id);
            ASSERT_TRUE(read);
            EXPECT_EQ(read->createdAt, sample);
            EXPECT_LT(stored.createdAt - read->createdAt, 1ms);
        }

        // Writes a value of whatever type it is given, text, integer or double, straight into the
        // column and reads it back through the record. Each call overwrites the value of the one
        // before.
        const auto readBack = [&](auto value) {
            auto statement = db.prepare("UPDATE account SET created_at = ?");
            statement.bind(1, value);
            statement.run();
            return fetchByKey<Account>(db, *stored.id)->createdAt;
        };
        EXPECT_EQ(readBack("2025-03-01"), TimePoint(1'740'787'200s));
        // A missing time reads as midnight and missing seconds as zero: 09:15 is 33,300 seconds
        // after midnight, and 1,740,787,200 + 33,300 = 1,740,820,500.
        EXPECT_EQ(readBack("2025-03-01 09:15"), TimePoint(1'740'820'500s));
        EXPECT_EQ(readBack("2025-03-01T09:15:30"), TimePoint(1'740'820'530s));
        EXPECT_EQ(readBack(std::int64_t{1'740'820'530}), TimePoint(1'740'820'530s));
        // Numbers count seconds since the epoch, and the fraction is kept. A quarter of a second
        // is exact in binary, so the result equals the sample without rounding.
        EXPECT_EQ(readBack(1'740'820'530.25), sample);
        // The column's numeric affinity turns a numeric text into a number of seconds.
        EXPECT_EQ(readBack("1740820530"), TimePoint(1'740'820'530s));
    });
}

TEST_F(RecordMappingTest, RecipientListsAreStoredAsSortedCompactJson)
{
    write([&](Connection& db) {
        Account owner = account("me@example.org");
        insert(db, owner);
        Message message{.accountId = *owner.id,
            .remoteId = "1",
            .fromName = "Bea",
            .fromAddr = "Bea@Example.org",
            .to = {{.name = "Ada", .address = "ada@example.org"}, {.address = "x@example.org"}},
            .date = sample};
        insert(db, message);
        // The members are in alphabetical order and without spaces, so equal lists always give
        // equal text. An absent name is left out rather than written as null.
        EXPECT_EQ(text(db, "SELECT to_json FROM message"),
            R"([{"address":"ada@example.org","name":"Ada"},{"address":"x@example.org"}])");
        // An empty list is stored as an empty array, not as NULL.
        EXPECT_EQ(text(db, "SELECT cc_json FROM message"), "[]");
        EXPECT_EQ(fetchByKey<Message>(db, *message.id), message);

        // The database's address trigger reads the same members.
        std::vector<std::string> addresses;
        // The rows come from the database, not from the record code, and show that its trigger
        // understands the stored JSON. It lowers the case of the address and turns a missing name
        // into an empty text, hence the trailing space in the last expected line. Ordering by the
        // joined text makes the result predictable.
        auto rows = db.prepare("SELECT role || ' ' || email || ' ' || name FROM message_address ORDER BY 1");
        while (rows.step()) {
            addresses.push_back(rows.columnText(0));
        }
        EXPECT_EQ(addresses,
            (std::vector<std::string>{"from bea@example.org Bea", "to ada@example.org Ada", "to x@example.org "}));

        // Reading is more tolerant than writing: a null name counts as absent, unknown members are
        // ignored and the order of members does not matter. An empty name stays an empty name and
        // does not become absent.
        const std::vector<std::pair<std::string, std::vector<EmailAddress>>> readable{
            {R"([{"address":"a@x","name":null}])", {{.address = "a@x"}}},
            {R"([{"name":"A","address":"a@x","extra":1}])", {{.name = "A", .address = "a@x"}}},
            {R"([{"address":"a@x","name":""},{"address":"b@x"}])",
                {{.name = "", .address = "a@x"}, {.address = "b@x"}}},
        };
        for (const auto& [json, expected] : readable) {
            db.execute("UPDATE message SET to_json = ?", json);
            EXPECT_EQ(fetchByKey<Message>(db, *message.id)->to, expected) << json;
        }
        // Each entry breaks one requirement: the address must be present and a text, a name that
        // is given must be a text, and the top level must be an array of objects. The error names
        // the column whichever part of the JSON was at fault.
        for (const std::string unreadable : {R"([{"name":"A"}])", R"([{"address":1}])",
                 R"([{"address":"a@x","name":7}])", R"({"address":"a@x"})", R"(["a@x"])", "not json", ""}) {
            db.execute("UPDATE message SET to_json = ?", unreadable);
            try {
                fetchByKey<Message>(db, *message.id);
                ADD_FAILURE() << unreadable << " was read";
            } catch (const RecordDecodingError& error) {
                EXPECT_EQ(error.reason(), RecordDecodingError::Reason::invalidJson) << unreadable;
                EXPECT_EQ(error.column(), "to_json");
            }
        }
    });
}

// A record of this test only, for the stored forms no model record uses yet: raw bytes in a
// BLOB column and a nested structure with bytes, a date and a number in a JSON column.
struct Sample {
    std::string title;
    Bytes data;
    TimePoint at;
    double score = 0;
    std::optional<AccountKind> kind;

    friend bool operator==(const Sample&, const Sample&) = default;
};

// The sample and the list of samples each go into one JSON column, while the raw bytes and the
// ratio have columns of their own. This makes the same types, bytes and doubles, go through both
// the JSON form and the column form.
struct Envelope {
    std::optional<std::int64_t> id;
    Sample payload;
    std::vector<Sample> extras;
    Bytes raw;
    std::optional<double> ratio;

    friend bool operator==(const Envelope&, const Envelope&) = default;
};

}  // namespace

// A specialisation has to stand in a namespace enclosing its template, so the unnamed namespace is
// closed before it and opened again after the mapping. It must also come before the first use that
// needs it.
template <>
struct JsonCoding<Sample> {
    // Each member goes through the JSON form of its own type, so the nested structure follows the
    // same rules as a single value. An absent kind is written as null, not left out.
    static nlohmann::json encode(const Sample& value)
    {
        return {{"title", value.title}, {"data", JsonCoding<Bytes>::encode(value.data)},
            {"at", JsonCoding<TimePoint>::encode(value.at)}, {"score", JsonCoding<double>::encode(value.score)},
            {"kind", JsonCoding<std::optional<AccountKind>>::encode(value.kind)}};
    }
    // The first four members are required and fail the decoding if they are missing. The kind may
    // be missing or null, and both read as absent.
    static Sample decode(const nlohmann::json& json)
    {
        return Sample{.title = decodeJsonMember<std::string>(json, "title"),
            .data = decodeJsonMember<Bytes>(json, "data"),
            .at = decodeJsonMember<TimePoint>(json, "at"),
            .score = decodeJsonMember<double>(json, "score"),
            .kind = decodeOptionalJsonMember<AccountKind>(json, "kind")};
    }
};

// Gives the test record what the mapping functions need: a table name and a list pairing keys with
// members. The base marks it as having a generated id, which lets insert() write the id back and
// lets the general reread and fetch functions accept it.
template <>
struct RecordMapping<Envelope> : AutoIncrementedRecord {
    static constexpr std::string_view databaseTableName = "envelope";
    static constexpr auto fields = std::tuple{
        field("id", &Envelope::id),
        field("payload", &Envelope::payload),
        field("extras", &Envelope::extras),
        field("raw", &Envelope::raw),
        field("ratio", &Envelope::ratio),
    };
};

namespace {

TEST_F(RecordMappingTest, NestedValuesUseTheJsonFormsAndBytesABlob)
{
    write([&](Connection& db) {
        // The temporary table belongs to this connection and leaves the application's schema
        // alone. Because raw may not be NULL, empty bytes have to be written as an empty blob, or
        // the insert would fail.
        db.execute("CREATE TEMP TABLE envelope (id INTEGER PRIMARY KEY AUTOINCREMENT, payload TEXT NOT NULL, "
                   "extras TEXT NOT NULL, raw BLOB NOT NULL, ratio REAL)");
        // Infinity is allowed for the ratio because a REAL column can hold it. The same value
        // inside the payload would have no JSON form.
        Envelope envelope{
            .payload = {.title = "x",
                .data = {std::byte{0}, std::byte{1}, std::byte{2}, std::byte{0xff}},
                .at = sample,
                .score = 0.5,
                .kind = AccountKind::gmail},
            .extras = {{.title = "y", .at = TimePoint{} - 1ms, .score = -2}},
            .raw = {},
            .ratio = std::numeric_limits<double>::infinity(),
        };
        {
            // The insert encodes numbers and times, so a form that depended on the locale or the
            // time zone would show up in the texts compared below.
            ForeignLocaleAndZone foreign;
            insert(db, envelope);
        }
        // The time is written in milliseconds since the epoch, and the bytes in Base64: 00 01 02
        // gives "AAEC" and the single ff gives "/w==".
        EXPECT_EQ(text(db, "SELECT payload FROM envelope"),
            R"({"at":1740820530250,"data":"AAEC/w==","kind":"gmail","score":0.5,"title":"x"})");
        // One millisecond before the epoch is -1. The score keeps its decimal point as -2.0, which
        // marks it as a floating-point number even though it is whole.
        EXPECT_EQ(
            text(db, "SELECT extras FROM envelope"), R"([{"at":-1,"data":"","kind":null,"score":-2.0,"title":"y"}])");
        EXPECT_EQ(text(db, "SELECT typeof(raw) || length(raw) FROM envelope"), "blob0");
        EXPECT_EQ(fetchByKey<Envelope>(db, *envelope.id), envelope);

        // The length is passed because the text contains a zero byte, at which a plain C string
        // would end. All three bytes must arrive: 61, 00, 62.
        envelope.raw = toBytes(std::string("a\0b", 3));
        update(db, envelope);
        EXPECT_EQ(text(db, "SELECT hex(raw) FROM envelope"), "610062");
        EXPECT_EQ(fetchByKey<Envelope>(db, *envelope.id), envelope);

        // No JSON form exists for a non-finite number: the write is refused and nothing changes.
        for (const double bad : {std::nan(""), -std::numeric_limits<double>::infinity()}) {
            Envelope refused = envelope;
            refused.id = std::nullopt;
            // The bad number sits deep in the list, after one valid entry, so the refusal must
            // come from encoding the nested value.
            refused.extras.push_back({.title = "z", .score = bad});
            EXPECT_THROW(insert(db, refused), JsonCodingError);
            EXPECT_EQ(refused.id, std::nullopt);
            // With the id of the stored row, the update would find its target, so the exception
            // can come only from the number.
            refused.id = envelope.id;
            EXPECT_THROW(update(db, refused), JsonCodingError);
        }
        // The stored row must still equal the envelope from before the loop, with no extra entry
        // and no second row.
        EXPECT_EQ(fetchAll<Envelope>(db), std::vector{envelope});

        // Each payload has one fault: a number too large for a double, Base64 of an impossible
        // length, a time given as text, and a kind with the wrong case. Apart from the last, they
        // leave out the kind, which is allowed and not the reason for the failure.
        for (const std::string unreadable : {R"({"at":0,"data":"","score":1e400,"title":"x"})",
                 R"({"at":0,"data":"A","score":1,"title":"x"})", R"({"at":"0","data":"","score":1,"title":"x"})",
                 R"({"at":0,"data":"","kind":"Gmail","score":1,"title":"x"})"}) {
            db.execute("UPDATE envelope SET payload = ?", unreadable);
            EXPECT_THROW(fetchAll<Envelope>(db), RecordDecodingError) << unreadable;
        }
    });
}

// The raw strings of every enumeration, in declared order, are the CHECK list of its column.
TEST_F(RecordMappingTest, CheckListsAreTheRawStringsOfTheEnumerations)
{
    // Collects the strings in the order of the enumeration's table. The order matters, since the
    // lists are compared element by element and not as sets.
    const auto rawStrings = []<class Enum>(std::type_identity<Enum>) {
        std::vector<std::string> strings;
        for (const auto& [value, rawValue] : EnumRawValues<Enum>::cases) {
            strings.emplace_back(toString(value));
        }
        return strings;
    };
    struct Case {
        std::string table;
        std::string column;
        std::vector<std::string> expected;
    };
    // The two security columns share one enumeration and so must have the same list. The last two
    // entries spell out their strings here rather than taking them from an enumeration.
    const std::vector<Case> cases{
        {"account", "kind", rawStrings(std::type_identity<AccountKind>{})},
        {"account", "status", rawStrings(std::type_identity<AccountStatus>{})},
        {"account", "ai_mode", rawStrings(std::type_identity<AIMode>{})},
        {"identity", "source", rawStrings(std::type_identity<IdentitySource>{})},
        {"server_config", "imap_security", rawStrings(std::type_identity<ServerSecurity>{})},
        {"server_config", "smtp_security", rawStrings(std::type_identity<ServerSecurity>{})},
        {"server_config", "auth_method", rawStrings(std::type_identity<AuthMethod>{})},
        {"mailbox", "role", rawStrings(std::type_identity<MailboxRole>{})},
        {"message", "body_state", rawStrings(std::type_identity<BodyState>{})},
        {"contact", "source", rawStrings(std::type_identity<ContactSource>{})},
        {"outbox", "state", rawStrings(std::type_identity<OutboxState>{})},
        {"screener_sender", "decision", rawStrings(std::type_identity<ScreenerDecision>{})},
        {"message", "screener_state", {"pending", "blocked"}},
        {"ai_usage_log", "mode", {"corvane", "byok"}},
    };
    write([&](Connection& db) {
        for (const auto& c : cases) {
            std::string sql
                = text(db, "SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = '" + c.table + "'");
            // SQLite keeps the text of the CREATE TABLE statement as it was written, so this
            // search depends on the exact spacing of the constraint in the schema.
            const std::string marker = "CHECK (" + c.column + " IN (";
            const auto start = sql.find(marker);
            // Without the marker the positions below would be meaningless. The assertion leaves
            // the whole lambda, so the cases after a missing constraint are not checked in that
            // run.
            ASSERT_NE(start, std::string::npos) << c.table << "." << c.column;
            // The first closing parenthesis after the marker ends the list, which holds as long as
            // no listed value contains one.
            const auto end = sql.find(')', start + marker.size());
            std::vector<std::string> listed;
            std::string list = sql.substr(start + marker.size(), end - start - marker.size());
            // For the text 'pending', 'blocked' the first quote is at 0 and its partner at 8,
            // which gives the seven letters between them. The search then goes on from 9 and finds
            // the next opening quote at 11.
            for (std::size_t quote = list.find('\''); quote != std::string::npos; quote = list.find('\'', quote)) {
                const auto close = list.find('\'', quote + 1);
                listed.push_back(list.substr(quote + 1, close - quote - 1));
                // Moving past the closing quote is necessary, because otherwise the next search
                // would take it for an opening one and collect the separators as values.
                quote = close + 1;
            }
            EXPECT_EQ(listed, c.expected) << c.table << "." << c.column;
        }
    });
}

}  // namespace
}  // namespace corvane
