/*
 * Runs the schema's migrations against in-memory SQLite databases and checks the resulting schema
 * and rows. The usual path is to migrate up to a chosen identifier, write rows that fit the schema
 * at that point, run the remaining migrations on the same pool and read the outcome back. Results
 * are compared as text, one string per row, so expected values are written as plain lists. Each
 * test builds its own databases; the tests share only constant lists and helper functions. Seeding
 * has to happen at the right stage, because rows written before a step exercise its backfill and
 * rows written after it exercise the triggers and column defaults.
 */
#include "Database/DatabaseError.h"
#include "Database/DatabaseMigrator.h"
#include "Database/DatabasePool.h"
#include "PackedEntryCounts.h"
#include "Storage/Schema.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;

// Kept in the order the migrations are applied, and used by position as well as by name: the last
// entry is where migrateAll stops, entry applied - 1 is where the step-by-step test stops, and the
// first six are what must remain after the failing step. A new migration goes at the end, here as
// well as in the schema's list.
const std::vector<std::string> allIdentifiers{
    "v1_initial",
    "v2_sync_indexes",
    "v3_html_body",
    "v4_attachment_kind",
    "v5_drafts",
    "v6_contacts_templates",
    "v7_automation",
    "v8_followup_screener",
    "v9_flagged_index",
    "v10_julian_day_index",
    "v11_attachment_library",
    "v12_irregular_date_index",
    "v13_search_entry_length",
    "v14_attachment_folded_text",
};

// Tests that compare two databases call this twice and rely on the pools not sharing any data.
std::unique_ptr<DatabasePool> makePool()
{
    return DatabasePool::inMemory(AppDatabase::makeConfiguration());
}

// Applies the migrations of the list up to and including `last`, as an older build would have.
void migrateThrough(DatabasePool& pool, std::string_view last)
{
    // A new migrator is built on each call and is given the list from its start, including steps
    // the pool already has. A second call on the same pool therefore relies on the recorded
    // identifiers to skip what was applied earlier.
    DatabaseMigrator migrator;
    for (const Migration& migration : Schema::migrations()) {
        migrator.registerMigration(migration);
        // The comparison comes after registering, so the named migration is itself applied.
        // Nothing runs until the name is found; a misspelt name registers the whole list and
        // leaves the database untouched.
        if (migration.identifier == last) {
            migrator.migrate(pool);
            return;
        }
    }
    // This marks the test as failed but does not stop it, so the caller carries on with a database
    // that was not migrated.
    ADD_FAILURE() << "no migration " << last;
}

// The target is the last name in this file's list, not the last one in the schema's. A migration
// added only to the schema would not run here, and the first test reports that mismatch.
void migrateAll(DatabasePool& pool)
{
    migrateThrough(pool, allIdentifiers.back());
}

// Every row of the query as its columns joined by "|", NULL written as "NULL".
template <class... Args>
std::vector<std::string> rows(Connection& db, std::string_view sql, const Args&... args)
{
    auto statement = db.prepare(sql);
    // Queries without parameters skip binding altogether, so bindAll is not called with an empty
    // argument list.
    if constexpr (sizeof...(Args) > 0) {
        statement.bindAll(args...);
    }
    std::vector<std::string> result;
    while (statement.step()) {
        std::string row;
        for (int column = 0; column < statement.columnCount(); ++column) {
            // An empty text and a NULL stay distinguishable: a row of an empty subject and a NULL
            // date becomes "|NULL". Column types are not, since the number 1 and the text '1' both
            // give "1".
            row += (column ? "|" : "")
                + (statement.isNull(column) ? std::string("NULL") : statement.columnText(column));
        }
        result.push_back(std::move(row));
    }
    return result;
}

// The sort is by text, where '0' comes before '_', so v10_julian_day_index is listed ahead of
// v1_initial. Callers expecting the whole list therefore compare without order; up to v9 the text
// order and the order of application agree.
std::vector<std::string> recordedIdentifiers(DatabasePool& pool)
{
    return pool.read([](Connection& db) {
        return rows(
            db, std::string("SELECT identifier FROM ") + DatabaseMigrator::bookkeepingTable + " ORDER BY identifier");
    });
}

std::vector<std::string> columnNames(DatabasePool& pool, const std::string& table)
{
    return pool.read([&](Connection& db) { return rows(db, "SELECT name FROM pragma_table_xinfo(?)", table); });
}

// Everything SQLite reports about the schema's shape. Table texts are left out since ALTER
// TABLE rewrites them; index and trigger texts are never rewritten and are compared.
std::vector<std::string> schemaShape(Connection& db)
{
    // The result is a flat list of prefixed lines, so a mismatch names the table or index it
    // belongs to. Sections are appended in a fixed order and the object lists are sorted by name,
    // which lets callers compare two databases element by element.
    std::vector<std::string> shape;
    const auto append = [&](const std::string& prefix, const std::vector<std::string>& more) {
        for (const std::string& row : more) {
            shape.push_back(prefix + row);
        }
    };
    append("object ", rows(db, "SELECT type, name, tbl_name FROM sqlite_schema ORDER BY type, name"));
    // This adds what sqlite_schema does not state directly: whether a table is ordinary, virtual
    // or a shadow table, its column count, and its WITHOUT ROWID and STRICT flags.
    append("table ",
        rows(db,
            "SELECT name, type, ncol, wr, strict FROM pragma_table_list WHERE schema = 'main' "
            "ORDER BY name"));
    // Indexes that SQLite creates itself for UNIQUE and PRIMARY KEY constraints have no text and
    // are skipped here; they still appear in the object list and in the per-table index lists.
    append("sql ",
        rows(db,
            "SELECT name, sql FROM sqlite_schema WHERE type IN ('index', 'trigger') "
            "AND sql IS NOT NULL ORDER BY name"));
    // Virtual tables are stored with type 'table' too, so the full-text table and its shadow
    // tables are walked along with the ordinary ones.
    for (const std::string& table : rows(db, "SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name")) {
        // The column position is part of the line, so the same columns in a different order count
        // as a different shape.
        append(table + " column ",
            rows(db, R"(SELECT cid, name, type, "notnull", dflt_value, pk, hidden FROM pragma_table_xinfo(?))", table));
        // The partial flag only says that an index has a condition. The condition itself is
        // compared through the index text collected above.
        append(table + " index ",
            rows(db, R"(SELECT name, "unique", origin, partial FROM pragma_index_list(?) ORDER BY name)", table));
        append(table + " foreign key ",
            rows(db,
                R"(SELECT id, seq, "table", "from", "to", on_update, on_delete, "match"
                       FROM pragma_foreign_key_list(?) ORDER BY id, seq)",
                table));
    }
    for (const std::string& index : rows(db, "SELECT name FROM sqlite_schema WHERE type = 'index' ORDER BY name")) {
        append(index + " key ",
            rows(db, R"(SELECT seqno, cid, name, "desc", coll, key FROM pragma_index_xinfo(?))", index));
    }
    return shape;
}

// Rows in tables of the first schema, as a user of an older build would have them.
void seedFirstSchema(Connection& db, bool withFirstShapes)
{
    // This runs against every stage from the first migration to the last but one, so it may name
    // only columns that exist from the start and keep their meaning. Columns that arrive later are
    // left to their defaults, which the step-by-step test then checks. Parent rows come before the
    // rows that refer to them, so the order also holds when foreign keys are enforced.
    db.execute(R"sql(
        INSERT INTO account (id, kind, email, color, created_at)
        VALUES (1, 'imap', 'me@example.com', 'blue', '2024-01-01 00:00:00.000');
        INSERT INTO signature (id, account_id, name, created_at) VALUES (1, 1, 'Work', '2024-01-01 00:00:00.000');
        INSERT INTO identity (id, account_id, email, signature_id) VALUES (1, 1, 'alias@example.com', 1);
        INSERT INTO mailbox (id, account_id, remote_id, name, path, role)
        VALUES (1, 1, 'INBOX', 'Inbox', 'INBOX', 'inbox');
        INSERT INTO thread (id, account_id, last_date) VALUES (1, 1, '2025-01-01 10:00:00.000');
        INSERT INTO message (id, account_id, thread_id, remote_id, from_addr, to_json, date)
        VALUES (1, 1, 1, 'm1', 'friend@example.net', '[{"address":"me@example.com"}]', '2025-01-01 10:00:00.000');
        INSERT INTO message_mailbox (message_id, mailbox_id, uid) VALUES (1, 1, 7);
        INSERT INTO attachment (id, message_id, part_id, filename, mime_type)
        VALUES (1, 1, '2', 'report.pdf', 'application/pdf');
        INSERT INTO outbox (id, account_id, identity_id, mime_blob, created_at)
        VALUES (1, 1, 1, '', '2025-01-01 10:00:00.000');
        INSERT INTO snooze (id, message_id, until, created_at)
        VALUES (1, 1, '2025-02-01 08:00:00.000', '2025-01-01 10:00:00.000');
        INSERT INTO rule (id, name) VALUES (1, 'Newsletters');
        INSERT INTO template (id, name, created_at) VALUES (1, 'Thanks', '2024-06-01 00:00:00.000');
        INSERT INTO pending_op (account_id, op, created_at) VALUES (1, 'markSeen', '2025-01-01 10:00:00.000');
        INSERT INTO setting (key, value_json) VALUES ('account.1.problem', '"offline"');
    )sql");
    // These two tables get other columns in v8_followup_screener, so the inserts fit only a
    // database that stopped before it. Callers must pass false from that step on.
    if (withFirstShapes) {
        db.execute(R"sql(
            INSERT INTO followup_reminder (message_id, until, created_at)
            VALUES (1, '2025-01-05 09:00:00.000', '2025-01-01 10:00:00.000');
            INSERT INTO screener_sender (address, first_seen) VALUES ('friend@example.net', '2025-01-01 10:00:00.000');
        )sql");
    }
}

// Guards the list the other tests index into. The comparison with the schema's list is ordered, so
// a renamed, moved, added or dropped migration fails here; the recorded names are compared without
// order because they come back sorted as text.
TEST(MigrationTests, aNewDatabaseRecordsEveryMigration)
{
    std::vector<std::string> listed;
    for (const Migration& migration : Schema::migrations()) {
        listed.push_back(migration.identifier);
    }
    EXPECT_THAT(listed, ElementsAreArray(allIdentifiers));

    auto pool = makePool();
    migrateAll(*pool);
    EXPECT_THAT(recordedIdentifiers(*pool), UnorderedElementsAreArray(allIdentifiers));
}

// Tries each possible stopping point, from only v1_initial applied to everything but the last
// migration. Stopping after the last is left out, since no migration would remain to run over the
// seeded rows.
TEST(MigrationTests, aDatabaseMigratedStepByStepWithDataEndsWithTheFreshSchema)
{
    auto fresh = makePool();
    migrateAll(*fresh);
    const auto expected = fresh->read([](Connection& db) { return schemaShape(db); });
    // Two empty shapes would compare equal, so the reference is checked first; a query that
    // returned nothing would otherwise make the loop pass for the wrong reason.
    ASSERT_FALSE(expected.empty());

    for (size_t applied = 1; applied < allIdentifiers.size(); ++applied) {
        SCOPED_TRACE("first migrations applied: " + std::to_string(applied));
        auto pool = makePool();
        migrateThrough(*pool, allIdentifiers[applied - 1]);
        // With applied at 7 the database stops at v7_automation and still has the first reminder
        // and screener tables. At 8 they have been rebuilt, and the rows for them are skipped.
        pool->write([&](Connection& db) { seedFirstSchema(db, applied < 8); });
        migrateAll(*pool);

        EXPECT_THAT(recordedIdentifiers(*pool), UnorderedElementsAreArray(allIdentifiers));
        const auto shape = pool->read([](Connection& db) { return schemaShape(db); });
        EXPECT_THAT(shape, ElementsAreArray(expected));

        // Columns added later give existing rows their defaults.
        pool->read([&](Connection& db) {
            // The expected values are the same at each stage. For early stages they come from
            // adding the columns to an existing row, for later ones from an insert that does not
            // name the columns, so both paths must agree.
            EXPECT_THAT(rows(db, "SELECT account_id, match_all, stop_processing, created_at FROM rule"),
                ElementsAre("NULL|1|0|NULL"));
            EXPECT_THAT(rows(db, "SELECT subject, updated_at FROM template"), ElementsAre("|NULL"));
            EXPECT_THAT(rows(db, "SELECT html_blob, screener_state FROM message"), ElementsAre("NULL|NULL"));
            EXPECT_THAT(rows(db, "SELECT remote_ref, summary_json FROM outbox"), ElementsAre("NULL|NULL"));
            EXPECT_THAT(rows(db, "SELECT woke_at FROM snooze"), ElementsAre("NULL"));
            // Only rows that existed before the category column are classified by the migration.
            EXPECT_THAT(rows(db, "SELECT filename, kind FROM attachment"),
                ElementsAre(applied < 4 ? "report.pdf|pdf" : "report.pdf|other"));
            // Stages before v6_contacts_templates get these rows from the backfill, later ones
            // from the insert trigger.
            EXPECT_THAT(rows(db, "SELECT message_id, role, email FROM message_address ORDER BY role"),
                ElementsAre("1|from|friend@example.net", "1|to|me@example.com"));
        });
    }
}

// The migration's own rules decide, the same on every machine: no MIME database is read.
TEST(MigrationTests, attachmentKindClassifiesExistingAttachmentsAndDecodesTheirNames)
{
    // The stop is one step before v4_attachment_kind, so these rows are stored without a kind and
    // must be classified by the migration itself.
    auto pool = makePool();
    migrateThrough(*pool, "v3_html_body");
    pool->write([](Connection& db) {
        db.execute(R"sql(
            INSERT INTO account (id, kind, email, color, created_at)
            VALUES (1, 'imap', 'me@example.com', 'blue', '2024-01-01 00:00:00.000');
            INSERT INTO message (id, account_id, remote_id, date) VALUES (1, 1, 'm1', '2025-01-01 10:00:00.000');
            INSERT INTO attachment (id, message_id, part_id, filename, mime_type) VALUES
                (1, 1, '1', '=?UTF-8?B?UsOka25pbmcucGRm?=', 'application/octet-stream'),
                (2, 1, '2', 'invite', 'text/calendar; charset=utf-8; method=REQUEST'),
                (3, 1, '3', 'Budget.XLSX', ''),
                (4, 1, '4', 'notes', 'application/octet-stream'),
                (5, 1, '5', 'photo.JPG', ''),
                (6, 1, '6', 'clip', ' Video/MP4 ; codecs=avc1'),
                (7, 1, '7', 'bundle', 'application/x-7z-compressed'),
                (8, 1, '8', 'page', 'text/html'),
                (9, 1, '9', 'slides.odp/', 'application/octet-stream'),
                (10, 1, '10', '.pdf', 'application/x-unknown-thing');
        )sql");
    });

    migrateAll(*pool);

    pool->read([](Connection& db) {
        // A usable type decides first, after its parameters, case and outer spaces are set aside:
        // ' Video/MP4 ; codecs=avc1' gives video. With an empty or generic type the extension
        // decides, so Budget.XLSX is a spreadsheet and 'slides.odp/' a presentation despite the
        // slash. A name that is only '.pdf' has no extension and gives other. Row 1 also shows
        // that the encoded name is stored decoded, while plain names stay as they were.
        EXPECT_THAT(rows(db, "SELECT id, filename, kind FROM attachment ORDER BY id"),
            ElementsAre("1|Räkning.pdf|pdf", "2|invite|calendar", "3|Budget.XLSX|spreadsheet", "4|notes|other",
                "5|photo.JPG|image", "6|clip|video", "7|bundle|archive", "8|page|document",
                "9|slides.odp/|presentation", "10|.pdf|other"));
    });
}

// Attachments stored before carry their messages' copies afterwards, and the messages still
// waiting for their part lists are the ones flagged without any part; nothing stored changes.
TEST(MigrationTests, attachmentLibraryCopiesMessagesOntoExistingAttachmentsAndListsPendingMessages)
{
    auto pool = makePool();
    migrateThrough(*pool, "v9_flagged_index");
    pool->write([](Connection& db) {
        // The four messages cover the combinations that matter: flagged with an ordinary part,
        // flagged with an inline part and no sender name, flagged with no part stored, and not
        // flagged at all.
        db.execute(R"sql(
            INSERT INTO account (id, kind, email, color, created_at)
            VALUES (1, 'imap', 'me@example.com', 'blue', '2024-01-01 00:00:00.000'),
                   (2, 'imap', 'you@example.com', 'red', '2024-01-01 00:00:00.000');
            INSERT INTO message (id, account_id, remote_id, subject, from_name, from_addr, date, has_attachments) VALUES
                (1, 1, 'm1', 'Faktura', 'Ann', 'Ann@Example.com', '2025-01-01 10:00:00.000', 1),
                (2, 2, 'm2', 'Bilder', NULL, 'bob@example.com', '2024-12-31 23:59:59.000', 1),
                (3, 1, 'm3', 'Väntar', 'Cia', 'cia@example.com', '2025-02-01 00:00:00.000', 1),
                (4, 1, 'm4', 'Inget', 'Dan', 'dan@example.com', '2025-02-02 00:00:00.000', 0);
            INSERT INTO attachment (id, message_id, part_id, filename, mime_type, is_inline, content_id, kind) VALUES
                (1, 1, '1', 'räkning.pdf', 'application/pdf', 0, NULL, 'pdf'),
                (2, 2, '1', 'bild.png', 'image/png', 1, 'logo', 'image');
        )sql");
    });

    migrateAll(*pool);

    pool->read([](Connection& db) {
        // The search text has one line each for file name, subject and sender name, in lower case;
        // the line breaks are shown as '/' to keep the expected row readable. Message 2 has no
        // sender name, so its text ends in an empty last line. The sender address is copied with
        // its case intact.
        EXPECT_THAT(rows(db, "SELECT id, message_id, part_id, filename, mime_type, is_inline, content_id, kind, "
                             "message_date, account_id, sender_addr, replace(search_text, char(10), '/') "
                             "FROM attachment ORDER BY id"),
            ElementsAre("1|1|1|räkning.pdf|application/pdf|0|NULL|pdf|2025-01-01 10:00:00.000|1|Ann@Example.com|"
                        "räkning.pdf/faktura/ann",
                "2|2|1|bild.png|image/png|1|logo|image|2024-12-31 23:59:59.000|2|bob@example.com|bild.png/bilder/"));
        // Message 3 is flagged and has no attachment row. Message 4 has none either but is not
        // flagged, so it must not be listed.
        EXPECT_THAT(rows(db, "SELECT message_id FROM attachment_pending"), ElementsAre("3"));
        EXPECT_THAT(rows(db, "SELECT subject, from_addr, has_attachments FROM message ORDER BY id"),
            ElementsAre("Faktura|Ann@Example.com|1", "Bilder|bob@example.com|1", "Väntar|cia@example.com|1",
                "Inget|dan@example.com|0"));
    });
}

// Recipient lists are held as raw JSON text so that malformed input can be stored unchanged. Rows
// are written as brace lists, so the order of the fields matters to every initializer below.
struct MessageRow {
    int id;
    int accountId;
    // An absent name and an empty one are separate inputs; both must leave a known name in place.
    std::optional<std::string> fromName;
    std::string fromAddr;
    std::string toJson;
    std::string ccJson;
    std::string bccJson;
    std::string date;
};

// The remote id is derived from the message id, so id 13 becomes "m13"; ids must be unique within
// a database.
void insertMessage(Connection& db, const MessageRow& message)
{
    db.execute(R"sql(
        INSERT INTO message (id, account_id, remote_id, from_name, from_addr, to_json, cc_json, bcc_json, date)
        VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)
    )sql",
        message.id, message.accountId, "m" + std::to_string(message.id), message.fromName, message.fromAddr,
        message.toJson, message.ccJson, message.bccJson, message.date);
}

// Two accounts, an identity of the first, and mail that exercises every counting rule.
void seedCorrespondence(Connection& db)
{
    // Accounts and the identity go in before the mail. Where triggers are active they decide at
    // each insert whether the sender is an own address, and they can only match addresses that are
    // already stored.
    db.execute(R"sql(
        INSERT INTO account (id, kind, email, color, created_at) VALUES
            (1, 'imap', 'me@example.com', 'blue', '2024-01-01 00:00:00.000'),
            (2, 'gmail', 'other@example.org', 'green', '2024-01-01 00:00:00.000');
        INSERT INTO identity (id, account_id, email) VALUES (1, 1, 'Alias@Example.com');
    )sql");
    const std::vector<MessageRow> messages{
        // Sent from an own address in another case: X counted once per role, the repeat in
        // "to" ignored, the identity among the recipients never counted.
        {1, 1, "Me", "ME@example.com",
            R"([{"address":" X@Ex.com ","name":"Xavier"},{"address":"x@EX.com","name":"Dup"}])",
            R"([{"address":"x@ex.com","name":"X again"},{"address":"alias@EXAMPLE.com","name":"Me too"}])",
            R"([{"address":"b@ex.com"}])", "2025-01-01 10:00:00.000"},
        // Received: the sender counted, the other recipient not, the account's own address not.
        {2, 1, "Yvonne", "  Y@Ex.com ", R"([{"address":"Me@Example.COM"}])", R"([{"address":"z@ex.com","name":"Zed"}])",
            "[]", "2025-01-02 10:00:00.000"},
        // Newer without a name keeps the name.
        {3, 1, std::nullopt, "y@ex.com", "[]", "[]", "[]", "2025-01-03 10:00:00.000"},
        // A blank sender, invalid JSON, a JSON object and elements without an address: no rows.
        {5, 1, "Nobody", "   ", "not json", R"({"address":"obj@ex.com"})",
            R"(["plain@ex.com",7,{"name":"No address"},{"address":"  "}])", "2025-01-04 10:00:00.000"},
        // Sent from the identity; trim() takes spaces only and lower() ASCII letters only.
        {6, 1, "Alias", "alias@example.com",
            R"([{"address":"\tT@Ex.com","name":"Tab"},{"address":"ÅSA@EX.COM","name":"Åsa"}])", "[]", "[]",
            "2025-01-05 10:00:00.000"},
        // The same correspondent in another account is counted there.
        {7, 2, "Yvonne B", "y@ex.com", R"([{"address":"other@example.org"}])", "[]", "[]", "2025-01-06 10:00:00.000"},
        // Equal dates: the later message's name wins.
        {8, 1, "W one", "w@ex.com", "[]", "[]", "[]", "2025-01-07 10:00:00.000"},
        {9, 1, "W two", "w@ex.com", "[]", "[]", "[]", "2025-01-07 10:00:00.000"},
        // Writing to a correspondent who wrote before, with no name given.
        {10, 1, "Me", "me@example.com", R"([{"address":"y@ex.com","name":""}])", "[]", "[]", "2025-01-08 10:00:00.000"},
        // Sent from the first account's address but stored in the second account.
        {11, 2, "Me", "me@example.com", R"([{"address":"q@ex.com","name":"Q"}])", "[]", "[]",
            "2025-01-09 10:00:00.000"},
        // Older mail arriving last changes neither the name nor the latest date.
        {12, 1, "Old Name", "y@ex.com", "[]", "[]", "[]", "2024-12-01 10:00:00.000"},
    };
    // The insertion order is part of the data. With triggers active, message 12 is processed last
    // although its date is the oldest, which is what tests that late arrivals do not overwrite
    // newer values.
    for (const MessageRow& message : messages) {
        insertMessage(db, message);
    }
}

const std::vector<std::string> expectedMessageAddresses{
    "1|1|bcc|b@ex.com|",
    "1|1|cc|alias@example.com|Me too",
    "1|1|cc|x@ex.com|X again",
    "1|1|from|me@example.com|Me",
    "1|1|to|x@ex.com|Xavier",
    "2|1|cc|z@ex.com|Zed",
    "2|1|from|y@ex.com|Yvonne",
    "2|1|to|me@example.com|",
    "3|1|from|y@ex.com|",
    "6|1|from|alias@example.com|Alias",
    "6|1|to|\tt@ex.com|Tab",
    "6|1|to|Åsa@ex.com|Åsa",
    "7|2|from|y@ex.com|Yvonne B",
    "7|2|to|other@example.org|",
    "8|1|from|w@ex.com|W one",
    "9|1|from|w@ex.com|W two",
    "10|1|from|me@example.com|Me",
    "10|1|to|y@ex.com|",
    "11|2|from|me@example.com|Me",
    "11|2|to|q@ex.com|Q",
    "12|1|from|y@ex.com|Old Name",
};

const std::vector<std::string> expectedAddressUsage{
    "1|\tt@ex.com|Tab|1|0|2025-01-05 10:00:00.000",
    "1|b@ex.com||1|0|2025-01-01 10:00:00.000",
    "1|w@ex.com|W two|0|2|2025-01-07 10:00:00.000",
    "1|x@ex.com|X again|2|0|2025-01-01 10:00:00.000",
    "1|y@ex.com|Yvonne|1|3|2025-01-08 10:00:00.000",
    "1|Åsa@ex.com|Åsa|1|0|2025-01-05 10:00:00.000",
    "2|q@ex.com|Q|1|0|2025-01-09 10:00:00.000",
    "2|y@ex.com|Yvonne B|0|1|2025-01-06 10:00:00.000",
};

// The sort order must match expectedMessageAddresses, which is compared element by element.
// Message ids sort as numbers, so 10 follows 9.
std::vector<std::string> messageAddresses(Connection& db)
{
    return rows(db,
        "SELECT message_id, account_id, role, email, name FROM message_address "
        "ORDER BY message_id, role, email");
}

// Emails sort by bytes, which puts the address starting with a tab first and the one starting with
// 'Å' last within account 1.
std::vector<std::string> addressUsage(Connection& db)
{
    return rows(db,
        "SELECT account_id, email, name, sent_count, received_count, last_date FROM address_usage "
        "ORDER BY account_id, email");
}

// The backfill of existing mail and the triggers on new mail follow one set of rules.
TEST(MigrationTests, contactsBackfillAndTriggersCountExistingAndNewMailAlike)
{
    // The mail is stored one step before v6_contacts_templates, so that migration has to build the
    // address rows and the counts from what it finds.
    auto backfilled = makePool();
    migrateThrough(*backfilled, "v5_drafts");
    backfilled->write([](Connection& db) { seedCorrespondence(db); });
    migrateAll(*backfilled);

    // Here the same mail arrives after all migrations, so the rows come from the insert triggers
    // alone.
    auto triggered = makePool();
    migrateAll(*triggered);
    triggered->write([](Connection& db) { seedCorrespondence(db); });

    for (DatabasePool* pool : {backfilled.get(), triggered.get()}) {
        SCOPED_TRACE(pool == backfilled.get() ? "backfilled" : "triggered");
        pool->read([](Connection& db) {
            EXPECT_THAT(messageAddresses(db), ElementsAreArray(expectedMessageAddresses));
            EXPECT_THAT(addressUsage(db), ElementsAreArray(expectedAddressUsage));
        });
    }
}

// The triggers must continue from the backfilled totals and not start again from zero, so the
// expected counts are the seeded ones plus the two new messages.
TEST(MigrationTests, mailArrivingAfterTheBackfillIsCountedByTheTriggers)
{
    auto pool = makePool();
    migrateThrough(*pool, "v5_drafts");
    pool->write([](Connection& db) { seedCorrespondence(db); });
    migrateAll(*pool);

    pool->write([](Connection& db) {
        insertMessage(db, {13, 1, "Yvette", "y@ex.com", "[]", "[]", "[]", "2025-02-01 10:00:00.000"});
        insertMessage(db,
            {14, 1, "Me", "me@example.com", R"([{"address":"New@Ex.com","name":"Newcomer"}])",
                R"([{"address":"x@ex.com"}])", "[]", "2025-01-20 10:00:00.000"});
    });

    pool->read([](Connection& db) {
        EXPECT_THAT(rows(db,
                        "SELECT email, name, sent_count, received_count, last_date FROM address_usage "
                        "WHERE account_id = 1 AND email IN ('y@ex.com', 'x@ex.com', 'new@ex.com') ORDER BY email"),
            ElementsAre("new@ex.com|Newcomer|1|0|2025-01-20 10:00:00.000",
                "x@ex.com|X again|3|0|2025-01-20 10:00:00.000", "y@ex.com|Yvette|1|4|2025-02-01 10:00:00.000"));
    });
}

TEST(MigrationTests, deletingAMessageRemovesItsIndexEntryAndAddressesButKeepsTheCounts)
{
    auto pool = makePool();
    migrateAll(*pool);
    pool->write([](Connection& db) {
        seedCorrespondence(db);
        // The entry's rowid is the message id; deleting message 2 can remove it only through that
        // match.
        db.execute("INSERT INTO message_fts (rowid, subject, from_text, to_text, body_text, attachment_names) "
                   "VALUES (2, 'quarterly figures', 'Yvonne', '', '', '')");
    });
    const auto countsBefore = pool->read([](Connection& db) { return addressUsage(db); });
    // Shows that the entry can be found before the delete. Without this, the empty result
    // afterwards would prove nothing.
    ASSERT_EQ(pool->read([](Connection& db) {
        return rows(db, "SELECT rowid FROM message_fts WHERE message_fts MATCH 'quarterly'");
    }),
        std::vector<std::string>{"2"});

    pool->write([](Connection& db) { db.execute("DELETE FROM message WHERE id = 2"); });

    pool->read([&](Connection& db) {
        EXPECT_THAT(rows(db, "SELECT rowid FROM message_fts WHERE message_fts MATCH 'quarterly'"), IsEmpty());
        EXPECT_THAT(rows(db, "SELECT role FROM message_address WHERE message_id = 2"), IsEmpty());
        EXPECT_THAT(addressUsage(db), ElementsAreArray(countsBefore));
    });
}

// Stops just before the step that rebuilds both tables. Their old rows are dropped and not
// converted, so the tables must be empty and have the new columns.
TEST(MigrationTests, followupScreenerDiscardsRowsOfTheFirstShapes)
{
    auto pool = makePool();
    migrateThrough(*pool, "v7_automation");
    pool->write([](Connection& db) { seedFirstSchema(db, true); });
    ASSERT_EQ(pool->read([](Connection& db) { return rows(db, "SELECT count(*) FROM followup_reminder"); }),
        std::vector<std::string>{"1"});

    migrateAll(*pool);

    pool->read([](Connection& db) {
        EXPECT_THAT(rows(db, "SELECT * FROM followup_reminder"), IsEmpty());
        EXPECT_THAT(rows(db, "SELECT * FROM screener_sender"), IsEmpty());
    });
    EXPECT_THAT(columnNames(*pool, "screener_sender"),
        ElementsAre("account_id", "address", "name", "decision", "first_seen", "decided_at"));
}

TEST(MigrationTests, julianDayIndexHoldsEveryExistingDateSQLiteReadsAndLeavesOthersOut)
{
    auto pool = makePool();
    migrateThrough(*pool, "v9_flagged_index");
    // Dates as stored, in other forms, unreadable, and "now", which an index may not compute.
    const std::vector<std::string> dates{"2024-05-01 08:00:00.000", "2024-05-01T08:00:00Z", "2460000.5",
        "2024-02-30 10:00:00.000", "soon", "", "now", " 2024-05-01"};
    // Rows get ids in the order of the list, so sorting by id later returns the dates in the order
    // written above.
    pool->write([&](Connection& db) {
        db.execute("INSERT INTO account (kind, email, color, created_at) "
                   "VALUES ('imap', 'me@example.com', '#336699', '2024-01-01 00:00:00.000')");
        for (std::size_t index = 0; index < dates.size(); ++index) {
            db.execute("INSERT INTO message (account_id, remote_id, date) VALUES (1, ?, ?)",
                "remote-" + std::to_string(index), dates[index]);
        }
    });

    // The index lasted until the irregular dates were kept apart instead.
    migrateThrough(*pool, "v11_attachment_library");

    pool->read([](Connection& db) {
        // INDEXED BY makes the statement fail if the index cannot serve it, so the query's
        // expression has to match the indexed one. The second column compares the guarded value
        // with a plain julianday(date); 1 means the guard changed nothing. 30 February is included
        // because julianday() accepts days up to 31 in any month.
        EXPECT_THAT(rows(db,
                        "SELECT date, julianday(CASE WHEN date GLOB '[0-9]*' THEN date END) IS julianday(date) "
                        "FROM message INDEXED BY message_julian_day WHERE julianday(CASE WHEN date GLOB '[0-9]*' "
                        "THEN date END) IS NOT NULL ORDER BY id"),
            ElementsAre(
                "2024-05-01 08:00:00.000|1", "2024-05-01T08:00:00Z|1", "2460000.5|1", "2024-02-30 10:00:00.000|1"));
        // The other half of the same dates. The digit test keeps text such as "now" away from
        // julianday(), and it also turns away " 2024-05-01" because of its leading space.
        EXPECT_THAT(rows(db,
                        "SELECT date FROM message INDEXED BY message_julian_day WHERE julianday(CASE WHEN date "
                        "GLOB '[0-9]*' THEN date END) IS NULL ORDER BY id"),
            ElementsAre("soon", "", "now", " 2024-05-01"));
    });
    // Mail written after the migration, "now" included, goes into the index as before.
    pool->write([](Connection& db) {
        db.execute("INSERT INTO message (account_id, remote_id, date) VALUES (1, 'later', 'now')");
    });
}

TEST(MigrationTests, irregularDateIndexHoldsEveryDateNotOfTheStoredFormAndReplacesTheJulianDayIndex)
{
    // The stop leaves the Julian day index in place, so the next step has to fill its own index
    // from existing mail and also drop the old one.
    auto pool = makePool();
    migrateThrough(*pool, "v11_attachment_library");
    struct Case {
        std::string date;
        bool irregular;
    };
    // The stored form at the ends of the years julianday() reads; other forms, days past the
    // end of the month, a number, text and "now", which an index may not compute.
    const std::vector<Case> cases{
        {"2024-05-01 08:00:00.000", false},
        {"0000-01-01 00:00:00.000", false},
        {"9999-12-31 23:59:59.999", false},
        {"2024-05-01 08:00:00", true},
        {"2024-05-01T08:00:00.000", true},
        {"2024-05-01 08:00:00.000Z", true},
        {"2024-02-30 10:00:00.000", true},
        {"2024-11-30 24:00:00.000", true},
        {"2460000.5", true},
        {"20240501", true},
        {"soon", true},
        {"", true},
        {"now", true},
        {" 2024-05-01 08:00:00.000", true},
    };
    // The rows get ids from 1 upward, so the case at position i is stored as message i + 1.
    pool->write([&](Connection& db) {
        db.execute("INSERT INTO account (kind, email, color, created_at) "
                   "VALUES ('imap', 'me@example.com', '#336699', '2024-01-01 00:00:00.000')");
        for (std::size_t index = 0; index < cases.size(); ++index) {
            db.execute("INSERT INTO message (account_id, remote_id, date) VALUES (1, ?, ?)",
                "remote-" + std::to_string(index), cases[index].date);
        }
    });

    migrateAll(*pool);

    // A date is regular when it starts with a digit and strftime() reproduces it exactly.
    // "2024-02-30 10:00:00.000" fails because strftime() moves it on to 1 March. Text that cannot
    // be read gives NULL, and coalesce() turns that into 0; without it NOT NULL would stay NULL
    // and the row would be missed.
    const std::string irregular
        = "SELECT id FROM message INDEXED BY message_date_irregular WHERE NOT coalesce(CASE WHEN date GLOB '[0-9]*' "
          "THEN date = strftime('%Y-%m-%d %H:%M:%f', date) END, 0) ORDER BY id";
    std::vector<std::string> expected;
    // The first three cases are regular, so the expected ids are 4 to 14.
    for (std::size_t index = 0; index < cases.size(); ++index) {
        if (cases[index].irregular) {
            expected.push_back(std::to_string(index + 1));
        }
    }
    pool->read([&](Connection& db) {
        EXPECT_THAT(rows(db, irregular), ElementsAreArray(expected));
        EXPECT_THAT(rows(db, "SELECT name FROM sqlite_schema WHERE name = 'message_julian_day'"), IsEmpty());
    });
    // Later writes, "now" included, keep the index in step.
    pool->write([](Connection& db) {
        // The three writes cover an insert into the index, a row leaving it and a row entering it.
        // The new message gets id 15.
        db.execute("INSERT INTO message (account_id, remote_id, date) VALUES (1, 'later', 'now')");
        db.execute("UPDATE message SET date = '2024-06-01 00:00:00.000' WHERE id = 4");
        db.execute("UPDATE message SET date = 'soon' WHERE id = 1");
    });
    // Mirrors those writes: the first expected id is "4", now regular, and "1" takes its place at
    // the front because the query sorts by id.
    expected.erase(expected.begin());
    expected.insert(expected.begin(), "1");
    expected.push_back(std::to_string(cases.size() + 1));
    pool->read([&](Connection& db) { EXPECT_THAT(rows(db, irregular), ElementsAreArray(expected)); });
}

TEST(MigrationTests, entryLengthsPackTheCountOfEveryEntryAlreadyIndexed)
{
    auto pool = makePool();
    migrateThrough(*pool, "v12_irregular_date_index");
    // Entries in three rows of 1,024 ids, one of them deleted before the migration.
    pool->write([](Connection& db) {
        db.execute("INSERT INTO account (kind, email, color, created_at) "
                   "VALUES ('imap', 'me@example.com', '#336699', '2024-01-01 00:00:00.000')");
        // The ids sit on both sides of a boundary: 3 and 1023 fall in the first row, 1024 starts
        // the second, and 2049 and 2050 share the third.
        for (const int id : {3, 1023, 1024, 2049, 2050}) {
            db.execute("INSERT INTO message (id, account_id, remote_id, date) VALUES (?, 1, ?, '2024-05-01')", id,
                "m" + std::to_string(id));
            std::string body;
            // The body has id % 5 + 1 words, so the counts differ between entries. Id 1023 gets 4
            // words and id 1024 gets 5.
            for (int word = 0; word <= id % 5; ++word) {
                body += "w ";
            }
            db.execute("INSERT INTO message_fts (rowid, subject, from_text, to_text, body_text, attachment_names) "
                       "VALUES (?, 'a subject', 'Sender Name', '', ?, '')",
                id, body);
        }
        db.execute("DELETE FROM message WHERE id = 2050");
    });

    migrateAll(*pool);

    using Counts = std::map<std::int64_t, std::uint32_t>;
    pool->read([](Connection& db) {
        // Each count is the words of all columns together: 2 from the subject, 2 from the sender
        // and the body's. That gives 2 + 2 + 4 = 8 for ids 3 and 1023, and 2 + 2 + 5 = 9 for 1024.
        EXPECT_EQ(testing::packedEntryCounts(db), (Counts{{3, 8}, {1023, 8}, {1024, 9}}))
            << "the last row, 2049's, waits for the index to grow past it";
    });
}

// A step's changes and its record must succeed or fail together. Otherwise a second run would
// either skip a half-applied step or fail on columns that are already there.
TEST(MigrationTests, aFailingStepLeavesNoneOfItsChangesAndIsNotRecorded)
{
    auto pool = makePool();
    migrateThrough(*pool, "v6_contacts_templates");
    // The automation migration adds its columns first, then fails to create this table.
    pool->write([](Connection& db) { db.execute("CREATE TABLE unsubscribe (id INTEGER)"); });

    EXPECT_THROW(migrateAll(*pool), DatabaseError);

    // Only the six steps before v7_automation may be recorded. The ordered comparison works here
    // because v1 to v6 sort the same way as text.
    EXPECT_THAT(recordedIdentifiers(*pool),
        ElementsAreArray(std::vector<std::string>(allIdentifiers.begin(), allIdentifiers.begin() + 6)));
    // The column lists of snooze, rule and outbox must be those from before the step, without
    // woke_at, account_id or remote_ref, for example. This shows that the column additions were
    // rolled back with the failed table.
    EXPECT_THAT(columnNames(*pool, "snooze"), ElementsAre("id", "message_id", "thread_id", "until", "created_at"));
    EXPECT_THAT(columnNames(*pool, "rule"),
        ElementsAre("id", "name", "conditions_json", "actions_json", "enabled", "sort_order", "is_advanced"));
    EXPECT_EQ(columnNames(*pool, "outbox").back(), "created_at");
    // The table made by the test was there before the step began, so the rollback leaves it with
    // its single column.
    EXPECT_THAT(columnNames(*pool, "unsubscribe"), ElementsAre("id"));
    // The migrator stopped there: nothing after it ran either.
    EXPECT_THAT(columnNames(*pool, "message"), ::testing::Not(::testing::Contains("screener_state")));
}

}  // namespace
}  // namespace corvane
