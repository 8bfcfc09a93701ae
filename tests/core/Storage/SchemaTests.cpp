// Conformance of a freshly migrated database to the schema, checked through SQLite's own
// catalogue (pragmas, sqlite_schema) against expectations written down here as data, and a
// few behaviours that prove the constraints and triggers are enforced.
#include "Storage/AppDatabase.h"
#include "Database/DatabaseError.h"
#include "Database/DatabaseMigrator.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace corvane {
namespace {

// ---------------------------------------------------------------------------------------------
// The expected schema, as data.

struct ExpectedColumn {
    // Compared with SQLite's answer exactly as written. Lookups into the table's SQL text use the
    // lower-cased name instead.
    std::string name;
    // The declared type as text, not the affinity derived from it: DATETIME and BOOLEAN both have
    // NUMERIC affinity, yet confusing them would fail the comparison.
    std::string type;
    // States what the schema text says. A key column of a WITHOUT ROWID table may leave this
    // false, as setting.key does, because the table test adds the NOT NULL that SQLite implies
    // there.
    bool notNull = false;
    // Default expression text as written in the schema (and reported by SQLite), e.g. "'active'".
    std::optional<std::string> defaultText{};
    // 1-based position in the primary key, 0 when the column is not part of it.
    int primaryKey = 0;
    // Upper case, since readColumnClauses upper-cases the name it finds. BINARY is what SQLite
    // uses without a COLLATE clause, so a plain column needs no entry.
    std::string collation = "BINARY";
    // The values of the column's CHECK ... IN (...) list; empty when the column has no CHECK.
    std::set<std::string> checkValues{};
    bool autoincrement = false;

    // The chained setters are callable on temporaries only, as the && says, and return a new value
    // moved out of this one. A chain such as column(...).required().defaults("0") therefore passes
    // one record along, and no link keeps a reference to a temporary that has ended.
    ExpectedColumn required() &&
    {
        notNull = true;
        return std::move(*this);
    }
    // Takes the SQL text of the default, so a string keeps its quotes: "''" is an empty string and
    // "0" a number. A column without a call keeps nullopt, which stands for no DEFAULT clause.
    ExpectedColumn defaults(std::string text) &&
    {
        defaultText = std::move(text);
        return std::move(*this);
    }
    // The position within the key, not within the table. In message_address the key columns are 1,
    // 2 and 3 for message_id, role and email, although account_id is stored between the first two.
    ExpectedColumn key(int position) &&
    {
        primaryKey = position;
        return std::move(*this);
    }
    // The column's own collation. It also reaches each index or unique key on the column that
    // names no collation itself; see effectiveCollation.
    ExpectedColumn nocase() &&
    {
        collation = "NOCASE";
        return std::move(*this);
    }
    // A set, so neither the order of the values in the schema text nor a repeated value affects
    // the comparison.
    ExpectedColumn oneOf(std::set<std::string> values) &&
    {
        checkValues = std::move(values);
        return std::move(*this);
    }
};

// Starts a chain with SQLite's defaults: nullable, no DEFAULT, outside the key, BINARY collation
// and no CHECK.
ExpectedColumn column(std::string name, std::string type)
{
    return ExpectedColumn{.name = std::move(name), .type = std::move(type)};
}

// INTEGER PRIMARY KEY AUTOINCREMENT
ExpectedColumn idKey()
{
    // Not marked required: without NOT NULL in its text, an INTEGER PRIMARY KEY is reported with
    // notnull 0, although it cannot hold NULL.
    ExpectedColumn id = column("id", "INTEGER").key(1);
    id.autoincrement = true;
    return id;
}

// The parent column and the ON UPDATE action are not fields, because the table test expects "id"
// and NO ACTION for every key. A key that differs in either would need this struct and that test
// extended.
struct ExpectedForeignKey {
    std::string from;
    std::string table;
    std::string onDelete;
};

// Describes one column of a key, both for UNIQUE constraints and for indexes made by CREATE INDEX.
// The position in the surrounding vector is the position in the key.
struct ExpectedIndexColumn {
    std::string name;
    bool descending = false;
    // Explicit COLLATE of the index column; otherwise the column's own collation applies.
    std::optional<std::string> collation{};
};

ExpectedIndexColumn asc(std::string name)
{
    return {std::move(name)};
}

ExpectedIndexColumn desc(std::string name)
{
    return {std::move(name), true};
}

// For a key that names NOCASE itself. The unique key of account needs it, because email is
// declared with the default BINARY and would otherwise tell letter cases apart.
ExpectedIndexColumn nocase(std::string name)
{
    return {std::move(name), false, "NOCASE"};
}

// Filled with designated initialisers, which C++ accepts only in the order of declaration, so
// moving a field here breaks the entries that name it.
struct ExpectedTable {
    std::string name;
    // Besides the storage form, this decides whether key columns count as NOT NULL in the table
    // test.
    bool withoutRowid = false;
    // In stored order, which the test compares as well.
    std::vector<ExpectedColumn> columns;
    // The order carries no meaning, since both sides are compared as multisets; a duplicate key
    // would still be noticed.
    std::vector<ExpectedForeignKey> foreignKeys{};
    // UNIQUE table constraints and UNIQUE columns.
    std::vector<std::vector<ExpectedIndexColumn>> uniques{};
    // Table CHECK constraints that are not an IN list, as expression text.
    std::vector<std::string> otherChecks{};
};

// Filled by position, without field names, so a new field belongs at the end and needs a default.
// The existing entries then keep their meaning.
struct ExpectedIndex {
    std::string name;
    std::string table;
    bool unique = false;
    // Order matters, as an index on (a, b) is not the same as one on (b, a).
    std::vector<ExpectedIndexColumn> columns;
    // Condition of a partial index; empty for a full index.
    std::string where{};
};

// The tables a migrated database must hold, except the full-text table and the migrator's own,
// which have tests of their own. Besides feeding one test per table, the list gives the expected
// table names, the collations behind index columns and the tables counted when an account is
// deleted. A migration that adds a table or column needs a matching change here; ALTER TABLE
// appends a new column, so it goes last in its list.
const std::vector<ExpectedTable>& expectedTables()
{
    // Built on the first call and kept until the program ends, so findTable can return pointers
    // into it. Entries are found by name, so a table may refer to one that comes later, as
    // sync_state does to mailbox, or to itself, as mailbox does through parent_id.
    static const std::vector<ExpectedTable> tables{
        {
            .name = "account",
            .columns =
                {
                    idKey(),
                    column("kind", "TEXT").required().oneOf({"imap", "icloud", "gmail", "graph"}),
                    column("email", "TEXT").required(),
                    column("display_name", "TEXT").required().defaults("''"),
                    column("color", "TEXT").required(),
                    column("status", "TEXT").required().defaults("'active'").oneOf({"active", "paused", "error"}),
                    column("ai_mode", "TEXT").required().defaults("'off'").oneOf({"off", "corvane", "byok"}),
                    column("ai_provider", "TEXT"),
                    column("sort_order", "INTEGER").required().defaults("0"),
                    column("created_at", "DATETIME").required(),
                },
            .uniques = {{asc("kind"), nocase("email")}},
        },
        {
            .name = "signature",
            .columns =
                {
                    idKey(),
                    column("account_id", "INTEGER"),
                    column("name", "TEXT").required(),
                    column("body", "TEXT").required().defaults("''"),
                    column("created_at", "DATETIME").required(),
                },
            .foreignKeys = {{"account_id", "account", "CASCADE"}},
        },
        {
            .name = "identity",
            .columns =
                {
                    idKey(),
                    column("account_id", "INTEGER").required(),
                    column("email", "TEXT").required(),
                    column("name", "TEXT").required().defaults("''"),
                    column("signature_id", "INTEGER"),
                    column("is_default", "BOOLEAN").required().defaults("0"),
                    column("source", "TEXT").required().defaults("'provider'").oneOf({"provider", "manual"}),
                },
            .foreignKeys = {{"account_id", "account", "CASCADE"}, {"signature_id", "signature", "SET NULL"}},
            .uniques = {{asc("account_id"), nocase("email")}},
        },
        {
            .name = "server_config",
            .columns =
                {
                    column("account_id", "INTEGER").key(1),
                    column("imap_host", "TEXT").required(),
                    column("imap_port", "INTEGER").required(),
                    column("imap_security", "TEXT").required().oneOf({"tls", "starttls"}),
                    column("smtp_host", "TEXT").required(),
                    column("smtp_port", "INTEGER").required(),
                    column("smtp_security", "TEXT").required().oneOf({"tls", "starttls"}),
                    column("username", "TEXT").required(),
                    column("auth_method", "TEXT").required().oneOf({"password", "xoauth2"}),
                },
            .foreignKeys = {{"account_id", "account", "CASCADE"}},
        },
        {
            .name = "sync_state",
            .columns =
                {
                    idKey(),
                    column("account_id", "INTEGER").required(),
                    column("mailbox_id", "INTEGER"),
                    column("uidvalidity", "INTEGER"),
                    column("uidnext", "INTEGER"),
                    column("highestmodseq", "INTEGER"),
                    column("gmail_history_id", "TEXT"),
                    column("graph_delta_link", "TEXT"),
                    column("last_full_sync_at", "DATETIME"),
                    column("last_sync_at", "DATETIME"),
                },
            .foreignKeys = {{"account_id", "account", "CASCADE"}, {"mailbox_id", "mailbox", "CASCADE"}},
        },
        {
            .name = "mailbox",
            .columns =
                {
                    idKey(),
                    column("account_id", "INTEGER").required(),
                    column("remote_id", "TEXT").required(),
                    column("name", "TEXT").required(),
                    column("path", "TEXT").required(),
                    column("role", "TEXT")
                        .required()
                        .defaults("'custom'")
                        .oneOf({"inbox", "sent", "drafts", "trash", "spam", "archive", "custom"}),
                    column("is_label", "BOOLEAN").required().defaults("0"),
                    column("parent_id", "INTEGER"),
                    column("is_favorite", "BOOLEAN").required().defaults("0"),
                    column("unread_count", "INTEGER").required().defaults("0"),
                    column("total_count", "INTEGER").required().defaults("0"),
                    column("sort_order", "INTEGER").required().defaults("0"),
                },
            .foreignKeys = {{"account_id", "account", "CASCADE"}, {"parent_id", "mailbox", "CASCADE"}},
            .uniques = {{asc("account_id"), asc("remote_id")}},
        },
        {
            .name = "thread",
            .columns =
                {
                    idKey(),
                    column("account_id", "INTEGER").required(),
                    column("remote_thread_id", "TEXT"),
                    column("subject_norm", "TEXT").required().defaults("''"),
                    column("last_date", "DATETIME").required(),
                    column("message_count", "INTEGER").required().defaults("0"),
                    column("unread_count", "INTEGER").required().defaults("0"),
                },
            .foreignKeys = {{"account_id", "account", "CASCADE"}},
        },
        {
            .name = "message",
            .columns =
                {
                    idKey(),
                    column("account_id", "INTEGER").required(),
                    column("thread_id", "INTEGER"),
                    column("remote_id", "TEXT").required(),
                    column("message_id_header", "TEXT"),
                    column("in_reply_to", "TEXT"),
                    column("references_header", "TEXT"),
                    column("subject", "TEXT").required().defaults("''"),
                    column("from_name", "TEXT"),
                    column("from_addr", "TEXT").required().defaults("''"),
                    column("to_json", "TEXT").required().defaults("'[]'"),
                    column("cc_json", "TEXT").required().defaults("'[]'"),
                    column("bcc_json", "TEXT").required().defaults("'[]'"),
                    column("reply_to_json", "TEXT").required().defaults("'[]'"),
                    column("date", "DATETIME").required(),
                    column("snippet", "TEXT").required().defaults("''"),
                    column("size", "INTEGER").required().defaults("0"),
                    column("is_seen", "BOOLEAN").required().defaults("0"),
                    column("is_flagged", "BOOLEAN").required().defaults("0"),
                    column("is_answered", "BOOLEAN").required().defaults("0"),
                    column("is_draft", "BOOLEAN").required().defaults("0"),
                    column("has_attachments", "BOOLEAN").required().defaults("0"),
                    column("list_unsubscribe", "TEXT"),
                    column("list_unsubscribe_post", "TEXT"),
                    column("auth_results", "TEXT"),
                    column("spam_score", "DOUBLE"),
                    column("phishing_flags", "TEXT"),
                    column("body_state", "TEXT").required().defaults("'none'").oneOf({"none", "partial", "full"}),
                    column("body_blob", "TEXT"),
                    column("category", "TEXT"),
                    column("snoozed_until", "DATETIME"),
                    column("indexed_at", "DATETIME"),
                    column("html_blob", "TEXT"),
                    column("screener_state", "TEXT").oneOf({"pending", "blocked"}),
                },
            .foreignKeys = {{"account_id", "account", "CASCADE"}, {"thread_id", "thread", "SET NULL"}},
            .uniques = {{asc("account_id"), asc("remote_id")}},
        },
        {
            .name = "message_mailbox",
            .withoutRowid = true,
            .columns =
                {
                    column("message_id", "INTEGER").required().key(1),
                    column("mailbox_id", "INTEGER").required().key(2),
                    column("uid", "INTEGER"),
                },
            .foreignKeys = {{"message_id", "message", "CASCADE"}, {"mailbox_id", "mailbox", "CASCADE"}},
        },
        {
            .name = "attachment",
            .columns =
                {
                    idKey(),
                    column("message_id", "INTEGER").required(),
                    column("part_id", "TEXT").required(),
                    column("filename", "TEXT").required().defaults("''"),
                    column("mime_type", "TEXT").required().defaults("'application/octet-stream'"),
                    column("size", "INTEGER").required().defaults("0"),
                    column("content_id", "TEXT"),
                    column("is_inline", "BOOLEAN").required().defaults("0"),
                    column("blob", "TEXT"),
                    column("quarantined", "BOOLEAN").required().defaults("1"),
                    column("kind", "TEXT").required().defaults("'other'"),
                    column("message_date", "DATETIME"),
                    column("account_id", "INTEGER"),
                    column("sender_addr", "TEXT").nocase(),
                    column("search_text", "TEXT"),
                },
            .foreignKeys = {{"message_id", "message", "CASCADE"}},
            .uniques = {{asc("message_id"), asc("part_id")}},
        },
        {
            .name = "attachment_pending",
            .columns = {column("message_id", "INTEGER").key(1)},
        },
        {
            .name = "contact",
            .columns =
                {
                    idKey(),
                    column("name", "TEXT").required().defaults("''"),
                    column("source", "TEXT").required().oneOf({"sent", "macos", "manual"}),
                    column("last_contacted", "DATETIME"),
                    column("send_count", "INTEGER").required().defaults("0"),
                },
        },
        {
            .name = "contact_address",
            .columns =
                {
                    idKey(),
                    column("contact_id", "INTEGER").required(),
                    column("address", "TEXT").required().nocase(),
                },
            .foreignKeys = {{"contact_id", "contact", "CASCADE"}},
            .uniques = {{asc("address")}},
        },
        {
            .name = "message_address",
            .withoutRowid = true,
            .columns =
                {
                    column("message_id", "INTEGER").required().key(1),
                    column("account_id", "INTEGER").required(),
                    column("role", "TEXT").required().key(2).oneOf({"from", "to", "cc", "bcc"}),
                    column("email", "TEXT").required().key(3).nocase(),
                    column("name", "TEXT").required().defaults("''"),
                },
            .foreignKeys = {{"message_id", "message", "CASCADE"}, {"account_id", "account", "CASCADE"}},
        },
        {
            .name = "address_usage",
            .withoutRowid = true,
            .columns =
                {
                    column("account_id", "INTEGER").required().key(1),
                    column("email", "TEXT").required().key(2).nocase(),
                    column("name", "TEXT").required().defaults("''"),
                    column("sent_count", "INTEGER").required().defaults("0"),
                    column("received_count", "INTEGER").required().defaults("0"),
                    column("last_date", "DATETIME"),
                },
            .foreignKeys = {{"account_id", "account", "CASCADE"}},
        },
        {
            .name = "pending_op",
            .columns =
                {
                    idKey(),
                    column("account_id", "INTEGER").required(),
                    column("op", "TEXT").required(),
                    column("payload", "TEXT").required().defaults("'{}'"),
                    column("attempts", "INTEGER").required().defaults("0"),
                    column("last_error", "TEXT"),
                    column("created_at", "DATETIME").required(),
                },
            .foreignKeys = {{"account_id", "account", "CASCADE"}},
        },
        {
            .name = "setting",
            .withoutRowid = true,
            .columns =
                {
                    column("key", "TEXT").key(1),
                    column("value_json", "TEXT").required(),
                },
        },
        {
            .name = "search_entry_length",
            .columns =
                {
                    column("chunk", "INTEGER").key(1),
                    column("tokens", "BLOB").required(),
                },
        },
        {
            .name = "draft",
            .columns =
                {
                    idKey(),
                    column("account_id", "INTEGER").required(),
                    column("from_email", "TEXT").required(),
                    column("from_name", "TEXT").required().defaults("''"),
                    column("to", "TEXT").required().defaults("'[]'"),
                    column("cc", "TEXT").required().defaults("'[]'"),
                    column("bcc", "TEXT").required().defaults("'[]'"),
                    column("subject", "TEXT").required().defaults("''"),
                    column("body_text", "TEXT").required().defaults("''"),
                    column("body_html", "TEXT"),
                    column("body_rich", "BLOB"),
                    column("is_plain", "BOOLEAN").required().defaults("0"),
                    column("kind", "TEXT").required().defaults("'new'").oneOf({"new", "reply", "replyAll", "forward"}),
                    column("parent_message_id", "INTEGER"),
                    column("in_reply_to", "TEXT"),
                    column("references", "TEXT"),
                    column("attachments", "TEXT").required().defaults("'[]'"),
                    column("files_directory", "TEXT"),
                    column("remote_id", "TEXT"),
                    column("remote_account_id", "INTEGER"),
                    column("state", "TEXT").required().defaults("'editing'").oneOf({"editing", "sending"}),
                    column("created_at", "DATETIME").required(),
                    column("updated_at", "DATETIME").required(),
                },
            .foreignKeys = {{"account_id", "account", "CASCADE"},
                            {"parent_message_id", "message", "SET NULL"},
                            {"remote_account_id", "account", "SET NULL"}},
        },
        {
            .name = "template",
            .columns =
                {
                    idKey(),
                    column("name", "TEXT").required(),
                    column("body", "TEXT").required().defaults("''"),
                    column("variables_json", "TEXT").required().defaults("'[]'"),
                    column("created_at", "DATETIME").required(),
                    column("subject", "TEXT").required().defaults("''"),
                    column("updated_at", "DATETIME"),
                },
        },
        {
            .name = "outbox",
            .columns =
                {
                    idKey(),
                    column("account_id", "INTEGER").required(),
                    column("identity_id", "INTEGER"),
                    column("mime_blob", "TEXT").required(),
                    column("state", "TEXT")
                        .required()
                        .defaults("'queued'")
                        .oneOf({"queued", "undo_window", "sending", "sent", "failed"}),
                    column("send_at", "DATETIME"),
                    column("undo_until", "DATETIME"),
                    column("provider_scheduled", "BOOLEAN").required().defaults("0"),
                    column("last_error", "TEXT"),
                    column("created_at", "DATETIME").required(),
                    column("remote_ref", "TEXT"),
                    column("summary_json", "TEXT"),
                },
            .foreignKeys = {{"account_id", "account", "CASCADE"}, {"identity_id", "identity", "SET NULL"}},
        },
        {
            .name = "snooze",
            .columns =
                {
                    idKey(),
                    column("message_id", "INTEGER"),
                    column("thread_id", "INTEGER"),
                    column("until", "DATETIME").required(),
                    column("created_at", "DATETIME").required(),
                    column("woke_at", "DATETIME"),
                },
            .foreignKeys = {{"message_id", "message", "CASCADE"}, {"thread_id", "thread", "CASCADE"}},
            .otherChecks = {"message_id IS NOT NULL OR thread_id IS NOT NULL"},
        },
        {
            .name = "followup_reminder",
            .columns =
                {
                    idKey(),
                    column("account_id", "INTEGER").required(),
                    column("message_id_header", "TEXT").required(),
                    column("subject", "TEXT").required().defaults("''"),
                    column("recipients_json", "TEXT").required().defaults("'[]'"),
                    column("sent_at", "DATETIME").required(),
                    column("due_at", "DATETIME").required(),
                    column("state", "TEXT")
                        .required()
                        .defaults("'waiting'")
                        .oneOf({"waiting", "due", "replied", "dismissed"}),
                    column("surfaced_at", "DATETIME"),
                    column("created_at", "DATETIME").required(),
                },
            .foreignKeys = {{"account_id", "account", "CASCADE"}},
            .uniques = {{asc("account_id"), asc("message_id_header")}},
        },
        {
            .name = "screener_sender",
            .withoutRowid = true,
            .columns =
                {
                    column("account_id", "INTEGER").required().key(1),
                    column("address", "TEXT").required().key(2).nocase(),
                    column("name", "TEXT").required().defaults("''"),
                    column("decision", "TEXT")
                        .required()
                        .defaults("'pending'")
                        .oneOf({"pending", "allowed", "blocked"}),
                    column("first_seen", "DATETIME").required(),
                    column("decided_at", "DATETIME"),
                },
            .foreignKeys = {{"account_id", "account", "CASCADE"}},
        },
        {
            .name = "rule",
            .columns =
                {
                    idKey(),
                    column("name", "TEXT").required().defaults("''"),
                    column("conditions_json", "TEXT").required().defaults("'[]'"),
                    column("actions_json", "TEXT").required().defaults("'[]'"),
                    column("enabled", "BOOLEAN").required().defaults("1"),
                    column("sort_order", "INTEGER").required().defaults("0"),
                    column("is_advanced", "BOOLEAN").required().defaults("0"),
                    column("account_id", "INTEGER"),
                    column("match_all", "BOOLEAN").required().defaults("1"),
                    column("stop_processing", "BOOLEAN").required().defaults("0"),
                    column("created_at", "DATETIME"),
                },
            .foreignKeys = {{"account_id", "account", "CASCADE"}},
        },
        {
            .name = "unsubscribe",
            .columns =
                {
                    idKey(),
                    column("account_id", "INTEGER"),
                    column("sender", "TEXT").required().nocase(),
                    column("method", "TEXT").required().oneOf({"post", "mailto", "url"}),
                    column("target", "TEXT").required(),
                    column("created_at", "DATETIME").required(),
                },
            .foreignKeys = {{"account_id", "account", "CASCADE"}},
        },
        {
            .name = "remote_content_allow",
            .columns =
                {
                    idKey(),
                    column("sender_or_domain", "TEXT").required().nocase(),
                    column("created_at", "DATETIME").required(),
                },
            .uniques = {{asc("sender_or_domain")}},
        },
        {
            .name = "privacy_stat",
            .columns =
                {
                    column("message_id", "INTEGER").key(1),
                    column("trackers_blocked", "INTEGER").required().defaults("0"),
                    column("remote_blocked", "INTEGER").required().defaults("0"),
                },
            .foreignKeys = {{"message_id", "message", "CASCADE"}},
        },
        {
            .name = "ai_action_log",
            .columns =
                {
                    idKey(),
                    column("message_id", "INTEGER"),
                    column("action", "TEXT").required().oneOf({"label", "move", "categorize", "draft", "summarize"}),
                    column("from_mailbox", "INTEGER"),
                    column("to_mailbox", "INTEGER"),
                    column("at", "DATETIME").required(),
                    column("undone_at", "DATETIME"),
                },
            .foreignKeys = {{"message_id", "message", "SET NULL"},
                            {"from_mailbox", "mailbox", "SET NULL"},
                            {"to_mailbox", "mailbox", "SET NULL"}},
        },
        {
            .name = "ai_usage_log",
            .columns =
                {
                    idKey(),
                    column("at", "DATETIME").required(),
                    column("mode", "TEXT").required().oneOf({"corvane", "byok"}),
                    column("provider", "TEXT").required(),
                    column("model", "TEXT").required(),
                    column("feature", "TEXT").required(),
                    column("input_tokens", "INTEGER").required().defaults("0"),
                    column("output_tokens", "INTEGER").required().defaults("0"),
                    column("est_cost", "DOUBLE"),
                    column("credits", "DOUBLE"),
                },
        },
        {
            .name = "focus_session",
            .columns =
                {
                    idKey(),
                    column("started_at", "DATETIME").required(),
                    column("ends_at", "DATETIME").required(),
                    column("ended_at", "DATETIME"),
                },
        },
        {
            .name = "stat_daily",
            .withoutRowid = true,
            .columns =
                {
                    column("day", "TEXT").required().key(1),
                    column("account_id", "INTEGER").required().key(2),
                    column("key", "TEXT").required().key(3),
                    column("value", "DOUBLE").required().defaults("0"),
                },
            .foreignKeys = {{"account_id", "account", "CASCADE"}},
        },
    };
    return tables;
}

// Indexes made by CREATE INDEX. Those that SQLite makes for UNIQUE and PRIMARY KEY belong to the
// table entries instead. Conditions are compared after normaliseCondition, so spacing and keyword
// case are free, but the order of the terms and the text of the literals have to agree with the
// schema.
const std::vector<ExpectedIndex>& expectedIndexes()
{
    // The two sync_state entries work as a pair. A unique index treats NULLs as different, so one
    // index over mailbox_id would accept many account-wide rows. One partial index therefore
    // covers rows with a mailbox and the other allows a single row without one for an account.
    // thread_remote likewise leaves out threads without a remote id.
    static const std::vector<ExpectedIndex> indexes{
        {"signature_account", "signature", false, {asc("account_id")}},
        {"identity_signature", "identity", false, {asc("signature_id")}},
        {"sync_state_mailbox", "sync_state", true, {asc("mailbox_id")}, "mailbox_id IS NOT NULL"},
        {"sync_state_account", "sync_state", true, {asc("account_id")}, "mailbox_id IS NULL"},
        {"mailbox_parent", "mailbox", false, {asc("parent_id")}},
        {"mailbox_role", "mailbox", false, {asc("role"), asc("account_id")}},
        {"thread_remote", "thread", true, {asc("account_id"), asc("remote_thread_id")}, "remote_thread_id IS NOT NULL"},
        {"thread_account_date", "thread", false, {asc("account_id"), desc("last_date")}},
        {"message_account_date", "message", false, {asc("account_id"), desc("date")}},
        {"message_date", "message", false, {desc("date")}},
        {"message_thread", "message", false, {asc("thread_id")}},
        {"message_message_id", "message", false, {asc("message_id_header")}},
        {"message_snoozed", "message", false, {asc("snoozed_until")}, "snoozed_until IS NOT NULL"},
        {"message_unindexed", "message", false, {asc("id")}, "indexed_at IS NULL"},
        {"message_unseen", "message", false, {asc("id")}, "is_seen = 0"},
        {"message_with_attachments", "message", false, {asc("account_id"), desc("date")}, "has_attachments = 1"},
        {"message_screener", "message", false, {asc("screener_state")}, "screener_state IS NOT NULL"},
        {"message_flagged", "message", false, {desc("date")}, "is_flagged = 1"},
        {"message_date_irregular", "message", false, {asc("id")},
            "NOT coalesce(CASE WHEN date GLOB '[0-9]*' THEN date = strftime('%Y-%m-%d %H:%M:%f', date) END, 0)"},
        {"message_mailbox_mailbox", "message_mailbox", false, {asc("mailbox_id"), asc("uid")}},
        {"attachment_filename", "attachment", false, {nocase("filename")}},
        {"attachment_kind", "attachment", false, {asc("kind")}},
        {"attachment_library_date", "attachment", false,
            {desc("message_date"), asc("id"), asc("search_text"), asc("sender_addr")},
            "is_inline = 0 OR content_id IS NULL"},
        {"attachment_library_kind", "attachment", false, {asc("kind"), desc("message_date"), asc("id")},
            "is_inline = 0 OR content_id IS NULL"},
        {"attachment_library_sender", "attachment", false, {nocase("sender_addr"), desc("message_date"), asc("id")},
            "is_inline = 0 OR content_id IS NULL"},
        {"attachment_library_account", "attachment", false, {asc("account_id"), desc("message_date"), asc("id")},
            "is_inline = 0 OR content_id IS NULL"},
        {"contact_address_contact", "contact_address", false, {asc("contact_id")}},
        {"message_address_email", "message_address", false, {nocase("email"), asc("message_id")}},
        {"address_usage_email", "address_usage", false, {nocase("email")}},
        {"pending_op_account", "pending_op", false, {asc("account_id"), asc("id")}},
        {"draft_account", "draft", false, {asc("account_id")}},
        {"draft_parent", "draft", false, {asc("parent_message_id")}},
        {"draft_remote_account", "draft", false, {asc("remote_account_id")}},
        {"outbox_state", "outbox", false, {asc("state"), asc("send_at")}},
        {"outbox_account", "outbox", false, {asc("account_id")}},
        {"outbox_identity", "outbox", false, {asc("identity_id")}},
        {"snooze_until", "snooze", false, {asc("until")}},
        {"snooze_message", "snooze", false, {asc("message_id")}},
        {"snooze_thread", "snooze", false, {asc("thread_id")}},
        {"followup_reminder_state", "followup_reminder", false, {asc("state"), asc("due_at")}},
        {"unsubscribe_sender", "unsubscribe", false, {asc("sender")}},
        {"ai_action_log_message", "ai_action_log", false, {asc("message_id")}},
        {"ai_action_log_from", "ai_action_log", false, {asc("from_mailbox")}},
        {"ai_action_log_to", "ai_action_log", false, {asc("to_mailbox")}},
        {"ai_usage_log_at", "ai_usage_log", false, {asc("at")}},
        {"stat_daily_account", "stat_daily", false, {asc("account_id")}},
    };
    return indexes;
}

// Covers when and where a trigger fires, not its body; what some of the bodies do is tested by the
// behaviour tests at the end.
struct ExpectedTrigger {
    std::string name;
    std::string table;
    // In the form normalise gives: upper case with one space between tokens. A comma is a token
    // too, hence "MESSAGE_ID , FILENAME" with a space on both sides.
    std::string timingAndEvent;
};

// The order of the entries is free, as they are compared by name. The order of the columns after
// UPDATE OF is not, because that part is compared as one text.
const std::vector<ExpectedTrigger> expectedTriggers{
    {"message_fts_delete", "message", "AFTER DELETE"},
    {"search_entry_length_delete", "message", "AFTER DELETE"},
    {"message_address_fill", "message", "AFTER INSERT"},
    {"address_usage_fill", "message_address", "AFTER INSERT"},
    {"attachment_library_insert", "attachment", "AFTER INSERT"},
    {"attachment_library_moved", "attachment", "AFTER UPDATE OF MESSAGE_ID , FILENAME"},
    {"attachment_library_message", "message", "AFTER UPDATE OF DATE , ACCOUNT_ID , FROM_ADDR , FROM_NAME , SUBJECT"},
    {"attachment_pending_message_insert", "message", "AFTER INSERT"},
    {"attachment_pending_message_flag", "message", "AFTER UPDATE OF HAS_ATTACHMENTS"},
    {"attachment_pending_message_delete", "message", "AFTER DELETE"},
    {"attachment_pending_listed", "attachment", "AFTER INSERT"},
    {"attachment_pending_unlisted", "attachment", "AFTER DELETE"},
    {"attachment_pending_moved", "attachment", "AFTER UPDATE OF MESSAGE_ID"},
};

// Also the prefix of the shadow tables in which FTS5 keeps its data; the table test skips names
// that begin with this and an underscore.
const std::string ftsTable = "message_fts";
// In declared order. The same list is compared with the columns SQLite reports and with those read
// from the SQL text.
const std::vector<std::string> ftsColumns{"subject", "from_text", "to_text", "body_text", "attachment_names"};
// Option name -> value exactly as written, quotes included.
const std::map<std::string, std::string> ftsOptions{
    {"content", "''"},
    {"contentless_delete", "1"},
    {"tokenize", "\"unicode61 remove_diacritics 2\""},
    {"prefix", "'2 3'"},
};

// In the order of their version numbers, for the reader; the test sorts a copy before it compares.
const std::vector<std::string> expectedMigrations{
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

// Points into the static list, so the result stays valid for the whole run. Returns null for a
// name outside it, such as the full-text table.
const ExpectedTable* findTable(const std::string& name)
{
    for (const ExpectedTable& table : expectedTables()) {
        if (table.name == name) {
            return &table;
        }
    }
    return nullptr;
}

// The collation SQLite applies to an index column: the explicit one, else the column's own.
std::string effectiveCollation(const std::string& table, const ExpectedIndexColumn& indexColumn)
{
    // A COLLATE written in the index wins over the column's own, as it does in SQLite.
    if (indexColumn.collation) {
        return *indexColumn.collation;
    }
    // contact_address shows why this step is needed: its unique key is written asc("address"), but
    // the column is declared NOCASE, and SQLite reports NOCASE for the index.
    if (const ExpectedTable* want = findTable(table)) {
        for (const ExpectedColumn& c : want->columns) {
            if (c.name == indexColumn.name) {
                return c.collation;
            }
        }
    }
    // Reached when the table or column is unknown here. A misspelt column in the expectations is
    // thus not reported at this point but shows up when the key columns are compared.
    return "BINARY";
}

// ---------------------------------------------------------------------------------------------
// Reading SQL text: just enough tokenising to compare CHECK lists, partial-index conditions,
// trigger heads and the full-text table's arguments independently of spacing and keyword case.

struct Token {
    // A word is a run of unquoted word characters, so keywords, names and whole numbers share one
    // kind. An identifier is quoted with double quotes, backticks or brackets, a string with
    // single quotes. A symbol is one other character, so an operator such as >= arrives as two
    // tokens.
    enum Kind { word, identifier, string, symbol };
    Kind kind;
    std::string raw;    // as written, quotes included
    std::string value;  // quotes removed
};

using Tokens = std::vector<Token>;

// Bytes from 0x80 up count as part of a word, which keeps a UTF-8 name in one piece. The cast
// comes first because isalnum is undefined for a negative char.
bool isWordChar(char ch)
{
    const auto byte = static_cast<unsigned char>(ch);
    return std::isalnum(byte) || ch == '_' || ch == '$' || byte >= 0x80;
}

// The lambda takes unsigned char because toupper is undefined for negative values. In the default
// C locale only ASCII letters change, and other bytes pass through.
std::string upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char ch) { return std::toupper(ch); });
    return text;
}

// The counterpart of upper, used for column and table names and for option names that serve as map
// keys, so that both sides of a comparison meet in one spelling.
std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char ch) { return std::tolower(ch); });
    return text;
}

// Walks the text once. Each branch moves i past what it has read, so the loop makes progress on
// whatever input it meets, and text that ends inside a comment or quote simply ends the scan.
// White space and comments leave no token, which is what makes later comparisons independent of
// layout.
Tokens tokenize(std::string_view sql)
{
    Tokens tokens;
    std::size_t i = 0;
    while (i < sql.size()) {
        const char ch = sql[i];
        if (std::isspace(static_cast<unsigned char>(ch))) {
            ++i;
        } else if (sql.substr(i, 2) == "--") {
            // A line comment runs to the newline, or to the end of the text if there is none.
            const std::size_t end = sql.find('\n', i);
            i = end == std::string_view::npos ? sql.size() : end + 1;
        } else if (sql.substr(i, 2) == "/*") {
            const std::size_t end = sql.find("*/", i + 2);
            i = end == std::string_view::npos ? sql.size() : end + 2;
        } else if (ch == '\'' || ch == '"' || ch == '`' || ch == '[') {
            // Brackets close with a different character; the other three quotes close with the one
            // that opened them.
            const char close = ch == '[' ? ']' : ch;
            std::string value;
            std::size_t j = i + 1;
            while (j < sql.size()) {
                if (sql[j] == close) {
                    // A doubled quote stands for one quote inside the text, so 'it''s' has the
                    // value it's and does not end in the middle. Brackets have no such form, so
                    // the first "]" closes them.
                    if (close != ']' && j + 1 < sql.size() && sql[j + 1] == close) {
                        value += close;
                        j += 2;
                        continue;
                    }
                    break;
                }
                value += sql[j++];
            }
            // One past the closing quote: for 'x' starting at 0, j stops at 2 and end is 3.
            // Without a closing quote j is already at the end, and min keeps the slice within the
            // text.
            const std::size_t end = std::min(j + 1, sql.size());
            // Single quotes give a string and the other forms a name. An IN list with a value in
            // double quotes is therefore reported as a non-literal rather than read as text.
            tokens.push_back(
                {ch == '\'' ? Token::string : Token::identifier, std::string(sql.substr(i, end - i)), value});
            i = end;
        } else if (isWordChar(ch)) {
            std::size_t j = i;
            // Digits belong to the run as well, so the 0 in "is_seen = 0" becomes a word.
            while (j < sql.size() && isWordChar(sql[j])) {
                ++j;
            }
            const std::string text(sql.substr(i, j - i));
            tokens.push_back({Token::word, text, text});
            i = j;
        } else {
            // Keeps the character for both raw and value. Splitting an operator such as <= in two
            // does no harm here, since both sides of a comparison are split alike.
            tokens.push_back({Token::symbol, std::string(1, ch), std::string(1, ch)});
            ++i;
        }
    }
    return tokens;
}

// The word has to be passed in upper case, because only the token is converted. A quoted name that
// spells a keyword does not match, so a column called "check" is not taken for a constraint.
bool isWord(const Token& token, std::string_view word)
{
    return token.kind == Token::word && upper(token.value) == word;
}

// The kind is tested first, so that a string literal holding a parenthesis does not count as one.
// A symbol token has exactly one character, so value[0] is the whole of it.
bool isSymbol(const Token& token, char symbol)
{
    return token.kind == Token::symbol && token.value[0] == symbol;
}

// Keywords are words too and pass this test. Callers that must tell a column from a keyword check
// for that themselves, as readCheckExpression does for NOT.
bool isName(const Token& token)
{
    return token.kind == Token::word || token.kind == Token::identifier;
}

// Index of the ")" matching the "(" at open, or tokens.size() when unbalanced.
std::size_t matchingClose(const Tokens& tokens, std::size_t open)
{
    // The depth rises to 1 at open and the answer is the parenthesis that brings it back to 0. For
    // ( a ( b ) ) with open 0 the depth runs 1, 2, 1, 0 and the result is 5. The decrement sits
    // behind the test for ")", so other tokens leave the depth alone.
    int depth = 0;
    for (std::size_t i = open; i < tokens.size(); ++i) {
        if (isSymbol(tokens[i], '(')) {
            ++depth;
        } else if (isSymbol(tokens[i], ')') && --depth == 0) {
            return i;
        }
    }
    return tokens.size();
}

Tokens slice(const Tokens& tokens, std::size_t begin, std::size_t end)
{
    // Out-of-range bounds give a shorter or empty result instead of an error. Callers depend on
    // this when matchingClose found no partner and returned the token count, or when they ask for
    // what follows the last token.
    end = std::min(end, tokens.size());
    return begin < end
        ? Tokens(tokens.begin() + static_cast<std::ptrdiff_t>(begin), tokens.begin() + static_cast<std::ptrdiff_t>(end))
        : Tokens{};
}

// Splits at the commas outside parentheses: "a , f ( b , c )" gives two parts and keeps the call
// whole. Commas inside quotes cannot interfere, as they are hidden in their string token.
std::vector<Tokens> splitTopLevel(const Tokens& tokens)
{
    // Starts with one part, so empty input yields one empty part and not an empty vector.
    // tableItems filters such parts out.
    std::vector<Tokens> parts(1);
    int depth = 0;
    for (const Token& token : tokens) {
        if (isSymbol(token, '(')) {
            ++depth;
        } else if (isSymbol(token, ')')) {
            --depth;
        } else if (depth == 0 && isSymbol(token, ',')) {
            parts.emplace_back();
            continue;
        }
        parts.back().push_back(token);
    }
    return parts;
}

// Removes pairs that enclose everything, repeatedly, so ((a)) becomes a. In "(a) OR (b)" the first
// parenthesis closes before the last token, so that text stays as it is; stripping it would leave
// "a) OR (b".
Tokens stripOuterParentheses(Tokens tokens)
{
    while (tokens.size() >= 2 && isSymbol(tokens.front(), '(') && matchingClose(tokens, 0) == tokens.size() - 1) {
        tokens = slice(tokens, 1, tokens.size() - 1);
    }
    return tokens;
}

// Words and identifiers upper-cased (SQL names ignore case), literals as written.
std::string normalise(const Tokens& tokens)
{
    // Exactly one space goes between tokens whatever the source had, so the result is for
    // comparing and for messages.
    std::string text;
    for (const Token& token : tokens) {
        if (!text.empty()) {
            text += ' ';
        }
        // A quoted name loses its quotes and equals the same name without them. A string keeps its
        // quotes and letter case, because 'a' and 'A' are different values.
        text += isName(token) ? upper(token.value) : token.raw;
    }
    return text;
}

// Puts an expected condition through the same steps as the text read from the database, so the
// tables above can write it in ordinary SQL.
std::string normaliseCondition(std::string_view sql)
{
    return normalise(stripOuterParentheses(tokenize(sql)));
}

// Collects what the CHECK clauses of one table say. Anything the reader cannot interpret is
// returned as text and not asserted on the spot, which lets the test of the reading helpers
// provoke such cases and look at the messages.
struct CheckFindings {
    // Lower-cased column name -> values of its IN list.
    std::map<std::string, std::set<std::string>> inLists;
    // Normalised CHECK expressions without an IN list.
    std::vector<std::string> others;
    // The table test requires this to be empty, so a CHECK in a form that is not understood fails
    // there and is not passed over.
    std::vector<std::string> problems;
};

// Sorts one CHECK expression, without its outer parentheses, into the findings. It looks for a
// name, IN and "(" in a row; once it has found that, the list represents the whole expression, so
// "x IS NULL OR x IN ('p')" is recorded as a list for x. An empty owningColumn marks a table
// constraint, which may test whichever column it likes.
void readCheckExpression(const Tokens& expression, const std::string& owningColumn, CheckFindings& findings)
{
    bool foundIn = false;
    // The bound leaves room for the two tokens that are read ahead.
    for (std::size_t i = 0; i + 2 < expression.size(); ++i) {
        if (!(isName(expression[i]) && isWord(expression[i + 1], "IN") && isSymbol(expression[i + 2], '('))) {
            continue;
        }
        // Set before the NOT test, so that a NOT IN is reported once as a problem and not listed
        // among the other expressions as well.
        foundIn = true;
        const std::string target = lower(expression[i].value);
        // In "a NOT IN (...)" the token before IN is NOT, which passes isName. Such a list names
        // forbidden values, so recording it as the allowed ones would be wrong.
        if (target == "not") {
            findings.problems.push_back("NOT IN list in CHECK: " + normalise(expression));
            continue;
        }
        // A column's CHECK normally tests that column. A different name is reported, but the list
        // is still recorded under the name it tests.
        if (!owningColumn.empty() && target != owningColumn) {
            findings.problems.push_back("CHECK of column " + owningColumn + " tests " + target);
        }
        const std::size_t close = matchingClose(expression, i + 2);
        std::set<std::string> values;
        // The values lie strictly between the parentheses, from i + 3 up to but not including
        // close.
        for (const Tokens& item : splitTopLevel(slice(expression, i + 3, close))) {
            // Only a single string token counts as a value. ('1', 2) records "1" and reports 2,
            // which the tokeniser sees as a word.
            if (item.size() == 1 && item[0].kind == Token::string) {
                values.insert(item[0].value);
            } else {
                findings.problems.push_back("IN list of " + target + " holds a non-literal: " + normalise(item));
            }
        }
        // emplace keeps the first list when the column already has one, so the second is reported
        // and does not overwrite it.
        if (!findings.inLists.emplace(target, values).second) {
            findings.problems.push_back("more than one IN list for " + target);
        }
        // Continues behind the list; the loop's own increment steps over the closing parenthesis.
        i = close;
    }
    if (!foundIn) {
        // Normalised in the same way as normaliseCondition does it for the expected text, so the
        // two can be compared directly.
        findings.others.push_back(normalise(stripOuterParentheses(expression)));
    }
}

// The column definitions and table constraints of a CREATE TABLE, in order.
std::vector<Tokens> tableItems(std::string_view createTableSql)
{
    const Tokens tokens = tokenize(createTableSql);
    std::size_t open = 0;
    // The first parenthesis opens the column list, since the table's name comes before it without
    // one. Without a parenthesis open ends at the token count, the slice is empty and so is the
    // result.
    while (open < tokens.size() && !isSymbol(tokens[open], '(')) {
        ++open;
    }
    std::vector<Tokens> items;
    for (Tokens& item : splitTopLevel(slice(tokens, open + 1, matchingClose(tokens, open)))) {
        // Dropping empty parts guarantees at least one token in each item, which definedColumn
        // relies on when it reads item[0].
        if (!item.empty()) {
            items.push_back(std::move(item));
        }
    }
    return items;
}

// Lower-cased column name, or "" for a table constraint.
std::string definedColumn(const Tokens& item)
{
    // A table constraint starts with one of these keywords. As isWord ignores quoted names, a
    // column named "check" in quotes is still recognised as a column.
    for (const char* keyword : {"CONSTRAINT", "PRIMARY", "UNIQUE", "CHECK", "FOREIGN"}) {
        if (isWord(item[0], keyword)) {
            return "";
        }
    }
    return lower(item[0].value);
}

// The defaults equal those of ExpectedColumn, so a column without either clause compares equal
// without special treatment.
struct ColumnClauses {
    std::string collation = "BINARY";
    bool autoincrement = false;
};

// COLLATE and AUTOINCREMENT can only be read from a column's definition.
std::map<std::string, ColumnClauses> readColumnClauses(std::string_view createTableSql)
{
    std::map<std::string, ColumnClauses> columns;
    for (const Tokens& item : tableItems(createTableSql)) {
        const std::string name = definedColumn(item);
        // Table constraints are passed over. The NOCASE in UNIQUE (f COLLATE NOCASE) belongs to
        // that key and must not be credited to column f.
        if (name.empty()) {
            continue;
        }
        // Creates the entry even when the definition has neither clause, so the map holds each
        // defined column.
        ColumnClauses& clauses = columns[name];
        // Starts after the column's name, so that the name itself cannot be mistaken for a clause.
        for (std::size_t i = 1; i < item.size(); ++i) {
            if (isSymbol(item[i], '(')) {
                // Jumps over whatever stands in parentheses, such as a CHECK or a DEFAULT
                // expression, where COLLATE would concern that expression and not the column.
                i = matchingClose(item, i);
            } else if (isWord(item[i], "COLLATE") && i + 1 < item.size()) {
                clauses.collation = upper(item[i + 1].value);
            } else if (isWord(item[i], "AUTOINCREMENT")) {
                clauses.autoincrement = true;
            }
        }
    }
    return columns;
}

// Reads both kinds of CHECK, those inside a column definition and those standing alone as table
// constraints. definedColumn tells them apart, and its result goes along as the owning column.
CheckFindings readChecks(std::string_view createTableSql)
{
    CheckFindings findings;
    for (const Tokens& item : tableItems(createTableSql)) {
        const std::string owningColumn = definedColumn(item);
        for (std::size_t i = 0; i + 1 < item.size(); ++i) {
            if (isSymbol(item[i], '(')) {
                // Skips a parenthesised group that is not a CHECK, such as a DEFAULT expression or
                // the column list of a key. The word CHECK is thus recognised at the top level of
                // the definition only.
                i = matchingClose(item, i);
                continue;
            }
            if (isWord(item[i], "CHECK") && isSymbol(item[i + 1], '(')) {
                const std::size_t end = matchingClose(item, i + 1);
                // The slice leaves out the parentheses that belong to CHECK itself, so a pair that
                // remains at the front is part of the expression.
                readCheckExpression(slice(item, i + 2, end), owningColumn, findings);
                // Goes on after this CHECK, so a second one in the same definition is read as
                // well.
                i = end;
            }
        }
    }
    return findings;
}

// Normalised condition after WHERE at the top level of a CREATE INDEX, or "" when there is none.
std::string partialCondition(std::string_view createIndexSql)
{
    const Tokens tokens = tokenize(createIndexSql);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (isSymbol(tokens[i], '(')) {
            // Passes over the indexed columns, which may hold expressions, so that WHERE is looked
            // for at the top level.
            i = matchingClose(tokens, i);
        } else if (isWord(tokens[i], "WHERE")) {
            // What follows WHERE is the last clause of CREATE INDEX, so everything up to the end
            // belongs to the condition.
            return normalise(stripOuterParentheses(slice(tokens, i + 1, tokens.size())));
        }
    }
    return "";
}

// The part of a trigger that says when it fires and on which table; both fields are already in the
// spelling that ExpectedTrigger uses.
struct TriggerHead {
    std::string timingAndEvent;
    std::string table;
};

// Steps through the statement in its fixed order: up to TRIGGER, past an optional IF NOT EXISTS,
// past the name, then collects up to ON. The body that follows is not examined, so an ON in it has
// no influence.
TriggerHead readTriggerHead(std::string_view createTriggerSql)
{
    const Tokens tokens = tokenize(createTriggerSql);
    std::size_t i = 0;
    while (i < tokens.size() && !isWord(tokens[i], "TRIGGER")) {
        ++i;
    }
    ++i;
    // The size check comes first, because the three tokens are read directly.
    if (i + 2 < tokens.size() && isWord(tokens[i], "IF") && isWord(tokens[i + 1], "NOT")
        && isWord(tokens[i + 2], "EXISTS")) {
        i += 3;
    }
    ++i;  // the trigger's name
    Tokens head;
    // Gathers the timing, the event and, for UPDATE OF, the column list. Without a timing word the
    // text would begin with the event.
    while (i < tokens.size() && !isWord(tokens[i], "ON")) {
        head.push_back(tokens[i++]);
    }
    TriggerHead result{normalise(head), ""};
    // If ON or the table's name is absent, the table stays empty and the comparison fails, with no
    // read past the end.
    if (i + 1 < tokens.size()) {
        result.table = lower(tokens[i + 1].value);
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Catalogue access.

using Row = std::vector<std::optional<std::string>>;

// Reads the full result into memory, with numbers as text too, so a flag arrives as "1" and is
// compared as such. NULL becomes nullopt. Since no statement is left open on return, callers may
// run further queries while looping over the rows.
template <class... Args>
std::vector<Row> query(Connection& c, std::string_view sql, const Args&... args)
{
    Statement statement = c.prepare(sql);
    // Compiled out when there are no arguments, so bindAll is not called for a statement without
    // parameters.
    if constexpr (sizeof...(Args) > 0) {
        statement.bindAll(args...);
    }
    std::vector<Row> rows;
    while (statement.step()) {
        Row row;
        for (int i = 0; i < statement.columnCount(); ++i) {
            row.push_back(statement.optionalText(i));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// For queries that yield one row, such as count(*), which returns a 0 for an empty table and not
// an empty result.
template <class... Args>
std::int64_t scalar(Connection& c, std::string_view sql, const Args&... args)
{
    Statement statement = c.prepare(sql);
    if constexpr (sizeof...(Args) > 0) {
        statement.bindAll(args...);
    }
    // EXPECT and not ASSERT, because the fatal macros can be used only in functions that return
    // void. The SQL is added to the message, as the helper has many callers.
    EXPECT_TRUE(statement.step()) << sql;
    return statement.columnInt64(0);
}

// A visible marker for NULL keeps it distinct from an empty string, both in comparisons and in
// failure messages.
std::string text(const std::optional<std::string>& value)
{
    return value.value_or("<NULL>");
}

// Empty when no such object exists. An object that has no SQL of its own, like the index behind a
// UNIQUE constraint, gives "<NULL>" instead.
std::string schemaSql(Connection& c, const std::string& type, const std::string& name)
{
    const auto rows = query(c, "SELECT sql FROM sqlite_schema WHERE type = ? AND name = ?", type, name);
    return rows.empty() ? std::string() : text(rows[0][0]);
}

// Renders a key as one line, for example "(account_id BINARY, last_date DESC BINARY)". Comparing
// such strings covers order, direction and collation at once and makes a mismatch readable.
std::string describe(const std::vector<std::tuple<std::string, bool, std::string>>& columns)
{
    std::string out;
    for (const auto& [name, descending, collation] : columns) {
        if (!out.empty()) {
            out += ", ";
        }
        out += name + (descending ? " DESC" : "") + " " + collation;
    }
    return "(" + out + ")";
}

// The overload for expectations fills in the collation that SQLite would apply and then uses the
// same formatting as indexKeyColumns, so the two sides differ only if the keys do.
std::string describe(const std::string& table, const std::vector<ExpectedIndexColumn>& columns)
{
    std::vector<std::tuple<std::string, bool, std::string>> resolved;
    for (const ExpectedIndexColumn& c : columns) {
        resolved.emplace_back(c.name, c.descending, effectiveCollation(table, c));
    }
    return describe(resolved);
}

// Key columns of an index in order, each with its sort order and collation.
std::string indexKeyColumns(Connection& c, const std::string& index)
{
    std::vector<std::tuple<std::string, bool, std::string>> columns;
    // index_xinfo also lists the columns that SQLite appends to locate the table row; key = 1
    // leaves those out. The column called desc is quoted because DESC is a keyword.
    for (const Row& row :
        query(c, "SELECT name, \"desc\", coll FROM pragma_index_xinfo(?) WHERE key = 1 ORDER BY seqno", index)) {
        columns.emplace_back(text(row[0]), text(row[1]) == "1", text(row[2]));
    }
    return describe(columns);
}

// One migrated database shared by the structure tests, so the migrations do not run again for each
// of the many parameterised tests. That works because those tests go through inspect, which uses
// the reader; tests that write have a database of their own in SchemaBehaviour.
std::shared_ptr<AppDatabase> migratedDatabase()
{
    static const std::shared_ptr<AppDatabase> database = AppDatabase::inMemory();
    return database;
}

// An ASSERT in the body returns from the body alone. In the tests below inspect is the only
// statement, so that still ends the test.
template <class Body>
void inspect(Body&& body)
{
    migratedDatabase()->reader().read([&](Connection& c) { body(c); });
}

// ---------------------------------------------------------------------------------------------
// Structure.

TEST(Schema, RecordsExactlyTheMigrations)
{
    inspect([](Connection& c) {
        const std::string table = DatabaseMigrator::bookkeepingTable;
        const auto columns
            = query(c, "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_xinfo(?)", table);
        // Fatal, because the lines below index into the single row.
        ASSERT_EQ(columns.size(), 1u);
        EXPECT_EQ(text(columns[0][0]), "identifier");
        EXPECT_EQ(text(columns[0][1]), "TEXT");
        EXPECT_EQ(text(columns[0][2]), "1");
        // An empty optional here means that the column has no DEFAULT clause.
        EXPECT_FALSE(columns[0][3].has_value());
        EXPECT_EQ(text(columns[0][4]), "1");

        std::vector<std::string> recorded;
        // A table name cannot be bound as a parameter, so it is quoted and put into the text.
        for (const Row& row : query(c, "SELECT identifier FROM \"" + table + "\" ORDER BY identifier")) {
            recorded.push_back(text(row[0]));
        }
        std::vector<std::string> expected = expectedMigrations;
        // Both sides are in text order, which is not version order: "v10_" sorts before "v1_"
        // because "0" comes before the underscore.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(recorded, expected);
    });
}

// Compares whole sets of names in both directions, so an object that a migration leaves behind
// fails just as a missing one does. Details of the objects are left to the tests that follow.
TEST(Schema, HoldsExactlyTheExpectedTablesIndexesTriggersAndNoViews)
{
    inspect([](Connection& c) {
        const std::string bookkeeping = DatabaseMigrator::bookkeepingTable;
        std::set<std::string> tables;
        for (const Row& row : query(c, "SELECT name FROM sqlite_schema WHERE type = 'table'")) {
            const std::string name = text(row[0]);
            // Skips tables nobody declares as such: SQLite's own, like the sqlite_sequence that
            // AUTOINCREMENT brings, the shadow tables of the full-text index, and the table in
            // which the migrator records its work.
            if (name.starts_with("sqlite_") || name.starts_with(ftsTable + "_") || name == bookkeeping) {
                continue;
            }
            tables.insert(name);
        }
        // The full-text table itself is expected too, but has no entry in expectedTables because
        // it is virtual and has no column types or keys to compare.
        std::set<std::string> expectedTableNames{ftsTable};
        for (const ExpectedTable& table : expectedTables()) {
            expectedTableNames.insert(table.name);
        }
        EXPECT_EQ(tables, expectedTableNames);

        // Indexes SQLite makes for PRIMARY KEY and UNIQUE have no SQL; they are checked with their tables.
        std::map<std::string, std::string> indexes;
        for (const Row& row :
            query(c, "SELECT name, tbl_name FROM sqlite_schema WHERE type = 'index' AND sql IS NOT NULL")) {
            indexes[text(row[0])] = text(row[1]);
        }
        std::map<std::string, std::string> expectedIndexTables;
        for (const ExpectedIndex& index : expectedIndexes()) {
            expectedIndexTables[index.name] = index.table;
        }
        // Maps from index to table, so an index of the right name on the wrong table is noticed as
        // well.
        EXPECT_EQ(indexes, expectedIndexTables);

        std::map<std::string, std::string> triggers;
        for (const Row& row : query(c, "SELECT name, tbl_name FROM sqlite_schema WHERE type = 'trigger'")) {
            triggers[text(row[0])] = text(row[1]);
        }
        std::map<std::string, std::string> expectedTriggerTables;
        for (const ExpectedTrigger& trigger : expectedTriggers) {
            expectedTriggerTables[trigger.name] = trigger.table;
        }
        EXPECT_EQ(triggers, expectedTriggerTables);

        EXPECT_EQ(scalar(c, "SELECT count(*) FROM sqlite_schema WHERE type = 'view'"), 0);
    });
}

// The previous test settles which triggers exist. This one reads the head of each from its stored
// SQL, as the catalogue has no column for time or event.
TEST(Schema, TriggersFireOnTheirTableAtTheirTimeAndEvent)
{
    inspect([](Connection& c) {
        for (const ExpectedTrigger& trigger : expectedTriggers) {
            SCOPED_TRACE(trigger.name);
            const std::string sql = schemaSql(c, "trigger", trigger.name);
            // Stops at the first missing trigger, since an empty text would only add misleading
            // mismatches.
            ASSERT_FALSE(sql.empty());
            const TriggerHead head = readTriggerHead(sql);
            EXPECT_EQ(head.timingAndEvent, trigger.timingAndEvent);
            EXPECT_EQ(head.table, trigger.table);
        }
    });
}

TEST(Schema, FullTextTableIsContentlessWithItsColumnsAndOptions)
{
    inspect([](Connection& c) {
        const auto listed = query(c, "SELECT type FROM pragma_table_list WHERE schema = 'main' AND name = ?", ftsTable);
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(text(listed[0][0]), "virtual");

        std::vector<std::string> visibleColumns;
        // table_info omits hidden columns, among them the two that FTS5 adds itself, one named
        // after the table and one named rank.
        for (const Row& row : query(c, "SELECT name FROM pragma_table_info(?) ORDER BY cid", ftsTable)) {
            visibleColumns.push_back(text(row[0]));
        }
        EXPECT_EQ(visibleColumns, ftsColumns);

        const Tokens tokens = tokenize(schemaSql(c, "table", ftsTable));
        std::size_t using_ = 0;
        while (using_ < tokens.size() && !isWord(tokens[using_], "USING")) {
            ++using_;
        }
        // Guarantees that the module name and the opening parenthesis after USING can be read.
        ASSERT_LT(using_ + 2, tokens.size());
        EXPECT_EQ(upper(tokens[using_ + 1].value), "FTS5");
        ASSERT_TRUE(isSymbol(tokens[using_ + 2], '('));
        const std::size_t close = matchingClose(tokens, using_ + 2);
        // An unbalanced list would give the token count here and fail too.
        EXPECT_EQ(close, tokens.size() - 1) << "text after the argument list";

        std::vector<std::string> declaredColumns;
        std::map<std::string, std::string> options;
        for (const Tokens& argument : splitTopLevel(slice(tokens, using_ + 3, close))) {
            // FTS5 arguments have two accepted shapes: a bare name is a column, and name = value
            // is an option. A column with a modifier, such as UNINDEXED, has two tokens and ends
            // in the failure below.
            if (argument.size() == 1 && isName(argument[0])) {
                declaredColumns.push_back(argument[0].value);
            } else if (argument.size() == 3 && isSymbol(argument[1], '=')) {
                // The value is kept raw, so the quotes of "'2 3'" are part of the comparison.
                // emplace reports false when the option is already there.
                EXPECT_TRUE(options.emplace(lower(argument[0].value), argument[2].raw).second)
                    << "option given twice: " << argument[0].value;
            } else {
                ADD_FAILURE() << "unexpected argument: " << normalise(argument);
            }
        }
        EXPECT_EQ(declaredColumns, ftsColumns);
        EXPECT_EQ(options, ftsOptions);
    });
}

// GoogleTest finds this by the type's namespace and uses it to name the parameter in its output;
// otherwise it would print the struct's raw bytes.
void PrintTo(const ExpectedTable& table, std::ostream* out)
{
    *out << "table " << table.name;
}

void PrintTo(const ExpectedIndex& index, std::ostream* out)
{
    *out << "index " << index.name;
}

// One test per entry of expectedTables, so a mismatch in one table does not hide those in others.
class TableSchema : public ::testing::TestWithParam<ExpectedTable> { };

TEST_P(TableSchema, MatchesColumnsKeysConstraintsAndChecks)
{
    const ExpectedTable& want = GetParam();
    inspect([&](Connection& c) {
        const auto listed
            = query(c, "SELECT type, wr, strict FROM pragma_table_list WHERE schema = 'main' AND name = ?", want.name);
        // Fatal, as without a row there is nothing to index into.
        ASSERT_EQ(listed.size(), 1u) << "table missing";
        EXPECT_EQ(text(listed[0][0]), "table");
        EXPECT_EQ(text(listed[0][1]), want.withoutRowid ? "1" : "0") << "WITHOUT ROWID";
        EXPECT_EQ(text(listed[0][2]), "0") << "STRICT";

        // table_xinfo is used because, unlike table_info, it also lists hidden and generated
        // columns, so one of those cannot slip in unseen.
        const auto columns
            = query(c, "SELECT name, type, \"notnull\", dflt_value, pk, hidden FROM pragma_table_xinfo(?) ORDER BY cid",
                want.name);
        std::vector<std::string> names;
        std::vector<std::string> expectedNames;
        for (const Row& row : columns) {
            names.push_back(text(row[0]));
        }
        for (const ExpectedColumn& column : want.columns) {
            expectedNames.push_back(column.name);
        }
        // Fatal, because the loop below pairs the reported and expected columns by index and needs
        // both lists to have the same length and order.
        ASSERT_EQ(names, expectedNames) << "columns in stored order";

        const std::string tableSql = schemaSql(c, "table", want.name);
        // Not const, because operator[] is used on it below and may add a default entry.
        auto clausesByColumn = readColumnClauses(tableSql);
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const ExpectedColumn& expected = want.columns[i];
            const Row& row = columns[i];
            SCOPED_TRACE("column " + expected.name);
            EXPECT_EQ(text(row[1]), expected.type) << "declared type";
            // SQLite marks every primary-key column of a WITHOUT ROWID table NOT NULL.
            const bool notNull = expected.notNull || (want.withoutRowid && expected.primaryKey > 0);
            EXPECT_EQ(text(row[2]), notNull ? "1" : "0") << "NOT NULL";
            // Compares optionals directly, so a missing DEFAULT and a DEFAULT of an empty string
            // stay different.
            EXPECT_EQ(row[3], expected.defaultText) << "DEFAULT";
            EXPECT_EQ(text(row[4]), std::to_string(expected.primaryKey)) << "primary-key position";
            EXPECT_EQ(text(row[5]), "0") << "hidden or generated";

            // A column that the reader did not find gets the default clauses here, and so fails
            // only if it was expected to have a COLLATE or AUTOINCREMENT.
            const ColumnClauses& clauses = clausesByColumn[lower(expected.name)];
            EXPECT_EQ(clauses.collation, expected.collation) << "COLLATE";
            EXPECT_EQ(clauses.autoincrement, expected.autoincrement) << "AUTOINCREMENT";
        }

        using ForeignKey = std::tuple<std::string, std::string, std::string, std::string, std::string>;
        std::multiset<ForeignKey> foreignKeys;
        for (const Row& row : query(c,
                 "SELECT \"from\", \"table\", \"to\", on_delete, on_update "
                 "FROM pragma_foreign_key_list(?)",
                 want.name)) {
            foreignKeys.emplace(text(row[0]), text(row[1]), text(row[2]), text(row[3]), text(row[4]));
        }
        std::multiset<ForeignKey> expectedForeignKeys;
        for (const ExpectedForeignKey& key : want.foreignKeys) {
            expectedForeignKeys.emplace(key.from, key.table, "id", key.onDelete, "NO ACTION");
        }
        EXPECT_EQ(foreignKeys, expectedForeignKeys) << "REFERENCES (from, parent, parent column, ON DELETE, ON UPDATE)";

        std::multiset<std::string> uniques;
        // Origin u marks indexes made for UNIQUE. Those of primary keys and of CREATE INDEX have
        // other origins and are compared elsewhere. The names SQLite gives such indexes are not
        // compared, only their key columns.
        for (const Row& row : query(c, "SELECT name FROM pragma_index_list(?) WHERE origin = 'u'", want.name)) {
            uniques.insert(indexKeyColumns(c, text(row[0])));
        }
        std::multiset<std::string> expectedUniques;
        for (const auto& unique : want.uniques) {
            expectedUniques.insert(describe(want.name, unique));
        }
        EXPECT_EQ(uniques, expectedUniques) << "UNIQUE constraints";

        const CheckFindings checks = readChecks(tableSql);
        // Checked before the lists, since a form the reader did not understand would make the
        // comparisons below hard to interpret.
        EXPECT_EQ(checks.problems, std::vector<std::string>{});
        std::map<std::string, std::set<std::string>> expectedInLists;
        for (const ExpectedColumn& column : want.columns) {
            // Columns without a list are left out, as the reader creates no entry for them either.
            // An empty set would count as a difference.
            if (!column.checkValues.empty()) {
                expectedInLists[lower(column.name)] = column.checkValues;
            }
        }
        EXPECT_EQ(checks.inLists, expectedInLists) << "CHECK ... IN lists";
        std::vector<std::string> expectedOthers;
        for (const std::string& check : want.otherChecks) {
            expectedOthers.push_back(normaliseCondition(check));
        }
        // Compared in the order of the table's definition, as both sides are vectors.
        EXPECT_EQ(checks.others, expectedOthers) << "other CHECK constraints";
    });
}

// The table's name becomes the suffix of the test's name, so one table can be picked with a
// filter. GoogleTest accepts letters, digits and underscores there and wants the names to be
// unique, which table names fulfil.
INSTANTIATE_TEST_SUITE_P(Schema, TableSchema, ::testing::ValuesIn(expectedTables()),
    [](const ::testing::TestParamInfo<ExpectedTable>& info) { return info.param.name; });

// One test per entry of expectedIndexes, in the same way as for tables.
class IndexSchema : public ::testing::TestWithParam<ExpectedIndex> { };

TEST_P(IndexSchema, MatchesTableUniquenessColumnsAndCondition)
{
    const ExpectedIndex& want = GetParam();
    inspect([&](Connection& c) {
        const auto rows
            = query(c, "SELECT tbl_name, sql FROM sqlite_schema WHERE type = 'index' AND name = ?", want.name);
        ASSERT_EQ(rows.size(), 1u) << "index missing";
        EXPECT_EQ(text(rows[0][0]), want.table);

        // Asks through the expected table, so an index that belongs to another table gives no row
        // and stops at the next assertion.
        const auto listed = query(
            c, "SELECT \"unique\", origin, partial FROM pragma_index_list(?) WHERE name = ?", want.table, want.name);
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(text(listed[0][0]), want.unique ? "1" : "0") << "UNIQUE";
        // Origin c means that the index was made by CREATE INDEX, not by a constraint.
        EXPECT_EQ(text(listed[0][1]), "c");
        EXPECT_EQ(text(listed[0][2]), want.where.empty() ? "0" : "1") << "partial";

        EXPECT_EQ(indexKeyColumns(c, want.name), describe(want.table, want.columns));
        // An expected index without a condition must also have none in its SQL, which
        // partialCondition reports as an empty text.
        EXPECT_EQ(partialCondition(text(rows[0][1])), want.where.empty() ? "" : normaliseCondition(want.where));
    });
}

INSTANTIATE_TEST_SUITE_P(Schema, IndexSchema, ::testing::ValuesIn(expectedIndexes()),
    [](const ::testing::TestParamInfo<ExpectedIndex>& info) { return info.param.name; });

// The reading helpers decide what the structure tests see, so they get a check of their own.
TEST(SchemaSqlReading, FindsColumnClausesCheckListsConditionsAndTriggerHeads)
{
    // The sample uses lower-case keywords and puts a COLLATE into a table constraint. Column f has
    // to stay BINARY in spite of it.
    const auto clauses = readColumnClauses(
        "CREATE TABLE t (id integer primary key autoincrement, e TEXT NOT NULL collate nocase DEFAULT '', "
        "f TEXT CHECK (f IN ('a')), UNIQUE (f COLLATE NOCASE))");
    // Three columns; the UNIQUE constraint must not be counted as a fourth.
    ASSERT_EQ(clauses.size(), 3u);
    EXPECT_TRUE(clauses.at("id").autoincrement);
    EXPECT_EQ(clauses.at("id").collation, "BINARY");
    EXPECT_EQ(clauses.at("e").collation, "NOCASE");
    EXPECT_FALSE(clauses.at("e").autoincrement);
    EXPECT_EQ(clauses.at("f").collation, "BINARY");

    // Puts the awkward cases together: a comma inside a literal, a quoted column name that is a
    // keyword, a DEFAULT in parentheses before the next column, an expression without a list, and
    // a named table constraint with a number among its values.
    const CheckFindings checks
        = readChecks("CREATE TABLE t (a TEXT NOT NULL DEFAULT 'x' CHECK(a IN ('x','y, z')), \"to\" TEXT "
                     "CHECK (\"to\" IS NULL OR \"to\" IN ('p')), b INTEGER DEFAULT (1), "
                     "CHECK ((b IS NOT NULL) OR a IS NULL), CONSTRAINT c CHECK (b IN ('1', 2)))");
    const std::map<std::string, std::set<std::string>> lists{{"a", {"x", "y, z"}}, {"to", {"p"}}, {"b", {"1"}}};
    EXPECT_EQ(checks.inLists, lists);
    // The parentheses around the first half stay, because they do not enclose the whole
    // expression. The unquoted names come out in upper case.
    EXPECT_EQ(checks.others, std::vector<std::string>{"( B IS NOT NULL ) OR A IS NULL"});
    // The number is reported, while the list for b above still holds the value that could be read.
    EXPECT_EQ(checks.problems, std::vector<std::string>{"IN list of b holds a non-literal: 2"});

    EXPECT_EQ(readChecks("CREATE TABLE t (a TEXT CHECK (b IN ('x')))").problems,
        std::vector<std::string>{"CHECK of column a tests b"});

    // The lower-case keyword, the extra spaces and the enclosing parentheses all disappear, so
    // this equals the expected form of "is_seen = 0".
    EXPECT_EQ(partialCondition("CREATE INDEX i ON t(a, b DESC)   where (is_seen =  0)"), "IS_SEEN = 0");
    EXPECT_EQ(partialCondition("CREATE INDEX i ON t(a)"), "");

    // Covers the optional IF NOT EXISTS, mixed spacing and a quoted table name in one statement.
    const TriggerHead head = readTriggerHead("CREATE TRIGGER IF NOT EXISTS x after  delete ON \"message\" BEGIN END");
    EXPECT_EQ(head.timingAndEvent, "AFTER DELETE");
    EXPECT_EQ(head.table, "message");
}

// ---------------------------------------------------------------------------------------------
// Behaviour: constraints and triggers at work.

void expectConstraintFailure(Connection& c, std::string_view sql, const auto&... args)
{
    try {
        c.execute(sql, args...);
        // Reached only if the statement went through, as a refusal throws and skips this line.
        ADD_FAILURE() << "accepted: " << sql;
    } catch (const DatabaseError& error) {
        // Accepts a refusal by a UNIQUE, CHECK, NOT NULL or foreign-key rule alike. A different
        // database error, such as a mistake in the SQL, fails the comparison and shows its
        // message.
        EXPECT_EQ(error.resultCode(), SQLITE_CONSTRAINT) << error.what();
    }
}

// The fields of a message that matter to the address triggers. The defaults give a message without
// a sender name and with valid empty recipient lists, so that a case names just what it is about.
struct MessageFields {
    std::string from;
    std::optional<std::string> fromName{};
    std::string to = "[]";
    std::string cc = "[]";
    std::string bcc = "[]";
    // Text in the format the schema treats as regular, with milliseconds. In this form the order
    // of the text is the order in time.
    std::string date = "2025-03-01 09:00:00.000";
};

// The order of the fields is also the sort order through <=>: role, then email, then name.
// Expected lists have to be written in that order.
struct AddressRow {
    std::string role;
    std::string email;
    std::string name;
    auto operator<=>(const AddressRow&) const = default;
};

// What address_usage holds for one address in one account. The defaulted comparison covers all
// four fields, so one expectation checks counts, name and date together.
struct Usage {
    std::string name;
    std::int64_t sent;
    std::int64_t received;
    // Optional because last_date may be NULL in the schema.
    std::optional<std::string> lastDate;
    auto operator<=>(const Usage&) const = default;
};

// Makes a failed comparison of address lists readable; the quotes around the name make an empty
// one visible.
void PrintTo(const AddressRow& row, std::ostream* out)
{
    *out << "{" << row.role << ", " << row.email << ", \"" << row.name << "\"}";
}

void PrintTo(const Usage& usage, std::ostream* out)
{
    *out << "{name \"" << usage.name << "\", sent " << usage.sent << ", received " << usage.received << ", last "
         << usage.lastDate.value_or("NULL") << "}";
}

// Base of the tests that change data. GoogleTest builds a new fixture object for each test, so
// each starts from an empty, freshly migrated database and can count rows in whole tables.
class SchemaBehaviour : public ::testing::Test {
protected:
    // Runs the body in one call to the writer. The bodies return nothing; values needed later are
    // kept in locals inside the body or in members of the fixture.
    template <class Body>
    void write(Body&& body)
    {
        database_->writer().write([&](Connection& c) { body(c); });
    }

    // The colour and time are required by the schema but play no part in the tests, so they are
    // fixed.
    static std::int64_t insertAccount(Connection& c, std::string_view kind, std::string_view email)
    {
        c.execute(
            "INSERT INTO account (kind, email, color, created_at) VALUES (?, ?, 'blue', '2025-01-01 00:00:00.000')",
            kind, email);
        return c.lastInsertRowId();
    }

    std::int64_t insertMessage(Connection& c, std::int64_t accountId, const MessageFields& m)
    {
        // The counter gives each message its own remote id, remote-1, remote-2 and so on, because
        // the schema allows a remote id once per account.
        c.execute("INSERT INTO message (account_id, remote_id, from_addr, from_name, to_json, cc_json, bcc_json, date) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            accountId, "remote-" + std::to_string(++messageCounter_), m.from, m.fromName, m.to, m.cc, m.bcc, m.date);
        // The triggers on message insert rows themselves, but SQLite restores this value when a
        // trigger ends, so it is the id of the message.
        return c.lastInsertRowId();
    }

    static std::vector<AddressRow> addresses(Connection& c, std::int64_t messageId)
    {
        std::vector<AddressRow> rows;
        for (const Row& row : query(c,
                 "SELECT role, email, name FROM message_address WHERE message_id = ? "
                 "ORDER BY role, email",
                 messageId)) {
            rows.push_back({text(row[0]), text(row[1]), text(row[2])});
        }
        // The query orders email by the column's NOCASE collation, whereas the expected lists
        // follow the byte order of <=>. Sorting again removes that difference.
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    // Empty when the address has not been counted for the account. The comparison with email uses
    // the column's NOCASE collation, so the caller's letter case does not matter.
    static std::optional<Usage> usage(Connection& c, std::int64_t accountId, std::string_view email)
    {
        const auto rows = query(c,
            "SELECT name, sent_count, received_count, last_date FROM address_usage "
            "WHERE account_id = ? AND email = ?",
            accountId, email);
        if (rows.empty()) {
            return std::nullopt;
        }
        // query returns numbers as text, hence the conversion. The date is passed on as an
        // optional so that NULL is kept.
        return Usage{text(rows[0][0]), std::stoll(text(rows[0][1])), std::stoll(text(rows[0][2])), rows[0][3]};
    }

    std::shared_ptr<AppDatabase> database_ = AppDatabase::inMemory();
    int messageCounter_ = 0;
};

TEST_F(SchemaBehaviour, AccountAddressIsUniquePerKindWhateverTheLetterCase)
{
    write([&](Connection& c) {
        insertAccount(c, "imap", "Anna@Example.com");
        // The same address in other letter case and of the same kind, which the NOCASE part of the
        // unique key refuses.
        expectConstraintFailure(c,
            "INSERT INTO account (kind, email, color, created_at) VALUES ('imap', 'anna@EXAMPLE.COM', 'red', '2025')");
        // Another kind makes another key, so one address may have both an IMAP and a Gmail
        // account.
        insertAccount(c, "gmail", "anna@example.com");
        insertAccount(c, "imap", "anna.b@example.com");
        // Three of the four inserts were accepted, and the refused one left no row behind.
        EXPECT_EQ(scalar(c, "SELECT count(*) FROM account"), 3);
    });
}

TEST_F(SchemaBehaviour, SyncStateHasOneAccountWideRowPerAccountAndOneRowPerMailbox)
{
    write([&](Connection& c) {
        const std::int64_t account = insertAccount(c, "imap", "me@corvane.test");
        const std::int64_t other = insertAccount(c, "imap", "other@corvane.test");
        std::vector<std::int64_t> mailboxes;
        for (const char* name : {"INBOX", "Archive"}) {
            c.execute("INSERT INTO mailbox (account_id, remote_id, name, path) VALUES (?, ?, ?, ?)", account, name,
                name, name);
            mailboxes.push_back(c.lastInsertRowId());
        }
        const char* insert = "INSERT INTO sync_state (account_id, mailbox_id) VALUES (?, ?)";
        // nullptr binds NULL and makes this the account-wide row.
        c.execute(insert, account, nullptr);
        // A plain unique key would accept this, since NULLs count as different from each other.
        // The partial index on account_id for rows without a mailbox is what refuses it.
        expectConstraintFailure(c, insert, account, nullptr);
        c.execute(insert, other, nullptr);
        c.execute(insert, account, mailboxes[0]);
        c.execute(insert, account, mailboxes[1]);
        expectConstraintFailure(c, insert, account, mailboxes[1]);
        // One account-wide row for each of the two accounts and one row for each of the two
        // mailboxes.
        EXPECT_EQ(scalar(c, "SELECT count(*) FROM sync_state"), 4);
    });
}

TEST_F(SchemaBehaviour, MessageAddressesAreTrimmedLowerCasedAndTakenFromValidListsOnly)
{
    struct Case {
        const char* what;
        MessageFields message;
        std::vector<AddressRow> expected;
    };
    // In the first case the two entries for Bob become the same address after trimming and
    // lower-casing, and the first name stays; entries with a blank or missing address are skipped.
    // The later cases show that one invalid list is ignored by itself, without losing the sender
    // or the valid lists and without refusing the message.
    const std::vector<Case> cases{
        {"sender and every recipient role",
            {.from = "  Alice@Example.COM  ",
                .fromName = "Alice A.",
                .to = R"([{"address":" Bob@Example.org ","name":"Bob"},{"address":"   "},{"name":"No Address"},)"
                      R"({"address":"bob@example.org","name":"Robert"}])",
                .cc = R"([{"address":"Carol@Example.org","name":"Carol"}])",
                .bcc = R"([{"address":"dave@example.org"}])"},
            {{"bcc", "dave@example.org", ""}, {"cc", "carol@example.org", "Carol"},
                {"from", "alice@example.com", "Alice A."}, {"to", "bob@example.org", "Bob"}}},
        {"sender of only spaces", {.from = "   ", .fromName = "Nobody", .to = R"([{"address":"erin@example.org"}])"},
            {{"to", "erin@example.org", ""}}},
        {"invalid recipient lists",
            {.from = "frank@example.org",
                .to = R"([{"address":"x@example.org")",
                .cc = R"([{"address":"grace@example.org"}])",
                .bcc = "not json"},
            {{"cc", "grace@example.org", ""}, {"from", "frank@example.org", ""}}},
        {"all recipient lists invalid", {.from = "heidi@example.org", .to = "{", .cc = "[", .bcc = "nope"},
            {{"from", "heidi@example.org", ""}}},
    };
    write([&](Connection& c) {
        const std::int64_t account = insertAccount(c, "imap", "me@corvane.test");
        for (const Case& testCase : cases) {
            SCOPED_TRACE(testCase.what);
            const std::int64_t message = insertMessage(c, account, testCase.message);
            EXPECT_EQ(addresses(c, message), testCase.expected);
            // The triggers read the lists but must not repair them: the message keeps the text it
            // was given, invalid JSON included.
            const auto stored = query(c, "SELECT to_json, bcc_json FROM message WHERE id = ?", message);
            ASSERT_EQ(stored.size(), 1u);
            EXPECT_EQ(text(stored[0][0]), testCase.message.to);
            EXPECT_EQ(text(stored[0][1]), testCase.message.bcc);
        }
    });
}

// Adds the addresses that count as the user's own. They come from three places: the account under
// test, an identity of that account, and a second account.
class AddressUsage : public SchemaBehaviour {
protected:
    void SetUp() override
    {
        write([&](Connection& c) {
            account_ = insertAccount(c, "imap", "me@corvane.test");
            c.execute("INSERT INTO identity (account_id, email) VALUES (?, 'alias@corvane.test')", account_);
            // Its id is not kept, because the tests use only the fact that its address is known as
            // the user's own.
            insertAccount(c, "gmail", "other@corvane.test");
        });
    }

    std::int64_t account_ = 0;
};

TEST_F(AddressUsage, CountsRecipientsOfOwnMailPerRoleAndSendersOfReceivedMail)
{
    write([&](Connection& c) {
        // The sender is the account's address in other letter case, so this counts as sent mail.
        // The recipient appears in two roles, which gives two address rows, and each adds one to
        // the sent count.
        const std::int64_t sent = insertMessage(c, account_,
            {.from = "ME@Corvane.test",
                .to = R"([{"address":"x@example.org","name":"Xavier"}])",
                .cc = R"([{"address":"X@Example.org"}])",
                .date = "2025-03-01 09:00:00.000"});
        EXPECT_EQ(addresses(c, sent),
            (std::vector<AddressRow>{
                {"cc", "x@example.org", ""}, {"from", "me@corvane.test", ""}, {"to", "x@example.org", "Xavier"}}));
        // The empty name from the cc entry does not replace the one from the to entry.
        EXPECT_EQ(usage(c, account_, "x@example.org"), (Usage{"Xavier", 2, 0, "2025-03-01 09:00:00.000"}));

        // An identity's address is the user's own too.
        insertMessage(c, account_,
            {.from = "alias@corvane.test",
                .bcc = R"([{"address":"x@example.org"}])",
                .date = "2025-03-02 09:00:00.000"});
        // One more role brings the count from 2 to 3, and the later date takes over. The entry
        // without a name leaves Xavier in place.
        EXPECT_EQ(usage(c, account_, "x@example.org"), (Usage{"Xavier", 3, 0, "2025-03-02 09:00:00.000"}));

        // Mail from someone else: the sender is counted as received, but the other recipient is
        // not, as the user has not written to that person here.
        insertMessage(c, account_,
            {.from = "y@example.org",
                .fromName = "Yvonne",
                .to = R"([{"address":"me@corvane.test"}])",
                .cc = R"([{"address":"z@example.org","name":"Zed"}])",
                .date = "2025-03-03 09:00:00.000"});
        EXPECT_EQ(usage(c, account_, "y@example.org"), (Usage{"Yvonne", 0, 1, "2025-03-03 09:00:00.000"}));
        EXPECT_FALSE(usage(c, account_, "z@example.org").has_value());
        // One row for x and one for y. The user's own addresses and z have none.
        EXPECT_EQ(scalar(c, "SELECT count(*) FROM address_usage"), 2);
    });
}

TEST_F(AddressUsage, NeverCountsTheUsersOwnAddresses)
{
    write([&](Connection& c) {
        // The three messages cover own addresses as recipients of received mail and as both sides
        // of own mail, in changing letter case and from all three places.
        insertMessage(c, account_,
            {.from = "y@example.org",
                .to = R"([{"address":"ME@CORVANE.TEST"}])",
                .cc = R"([{"address":"Alias@Corvane.Test"}])",
                .bcc = R"([{"address":"Other@corvane.test"}])"});
        insertMessage(c, account_,
            {.from = "Me@corvane.test",
                .to = R"([{"address":"alias@corvane.test"},{"address":"other@CORVANE.test"}])"});
        insertMessage(c, account_, {.from = "ALIAS@corvane.test", .to = R"([{"address":"me@corvane.test"}])"});
        // Four rows from the first message, three from the second and two from the third: own
        // addresses are still recorded for the message, they are just not counted as contacts.
        EXPECT_EQ(scalar(c, "SELECT count(*) FROM message_address"), 9);
        std::vector<std::string> counted;
        for (const Row& row : query(c, "SELECT email FROM address_usage ORDER BY email")) {
            counted.push_back(text(row[0]));
        }
        EXPECT_EQ(counted, std::vector<std::string>{"y@example.org"});
    });
}

TEST_F(AddressUsage, KeepsTheLatestNonEmptyName)
{
    // The expectation is the row after this step, with the earlier steps counted in, so steps
    // cannot be reordered or removed on their own.
    struct Step {
        const char* what;
        const char* from;
        std::optional<std::string> name;
        const char* date;
        Usage expected;
    };
    // Each message adds one to the count whatever its date, and last_date keeps the latest. A name
    // is taken over if it is not empty and the message is at least as new as last_date, or if no
    // name is stored yet. So the older "Old Name" is ignored, "Yvonne B." of the same date wins,
    // and "Walter" fills the gap although its message is older.
    const std::vector<Step> steps{
        {"first message", "y@example.org", "Yvonne", "2025-03-02 10:00:00.000",
            {"Yvonne", 0, 1, "2025-03-02 10:00:00.000"}},
        {"later, no name", "y@example.org", std::nullopt, "2025-03-03 10:00:00.000",
            {"Yvonne", 0, 2, "2025-03-03 10:00:00.000"}},
        {"later, empty name", "y@example.org", "", "2025-03-04 10:00:00.000",
            {"Yvonne", 0, 3, "2025-03-04 10:00:00.000"}},
        {"older, other name", "Y@example.org", "Old Name", "2025-03-01 10:00:00.000",
            {"Yvonne", 0, 4, "2025-03-04 10:00:00.000"}},
        {"same date, other name", "y@example.org", "Yvonne B.", "2025-03-04 10:00:00.000",
            {"Yvonne B.", 0, 5, "2025-03-04 10:00:00.000"}},
        {"first without a name", "w@example.org", std::nullopt, "2025-03-05 10:00:00.000",
            {"", 0, 1, "2025-03-05 10:00:00.000"}},
        {"older with a name fills an empty one", "w@example.org", "Walter", "2025-03-01 10:00:00.000",
            {"Walter", 0, 2, "2025-03-05 10:00:00.000"}},
    };
    write([&](Connection& c) {
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            insertMessage(c, account_, {.from = step.from, .fromName = step.name, .date = step.date});
            EXPECT_EQ(usage(c, account_, lower(step.from)), step.expected);
        }
    });
}

// Returns rowids because the full-text table is contentless and cannot give back the text it
// indexed. The rowid is the message's id, and ascending order lets tests compare with a fixed
// list.
std::vector<std::int64_t> searchHits(Connection& c, std::string_view word)
{
    std::vector<std::int64_t> hits;
    for (const Row& row : query(c, "SELECT rowid FROM message_fts WHERE message_fts MATCH ? ORDER BY rowid", word)) {
        hits.push_back(std::stoll(text(row[0])));
    }
    return hits;
}

// Inserting a message does not fill the index, so tests that search have to call this. The rowid
// must be the message's id, as that is the link by which the entry is removed with its message.
void indexMessage(Connection& c, std::int64_t messageId, std::string_view subject)
{
    c.execute("INSERT INTO message_fts (rowid, subject, from_text, to_text, body_text, attachment_names) "
              "VALUES (?, ?, '', '', '', '')",
        messageId, subject);
}

TEST_F(AddressUsage, DeletingAMessageRemovesItsIndexEntryAndAddressesButKeepsCounts)
{
    write([&](Connection& c) {
        const MessageFields fields{.from = "y@example.org",
            .fromName = "Yvonne",
            .to = R"([{"address":"me@corvane.test"}])",
            .cc = R"([{"address":"z@example.org"}])"};
        const std::int64_t doomed = insertMessage(c, account_, fields);
        // The same fields again, so that after the deletion the surviving message shows that
        // nothing more than its twin was removed.
        const std::int64_t kept = insertMessage(c, account_, fields);
        indexMessage(c, doomed, "quarterly report");
        indexMessage(c, kept, "quarterly figures");
        // In order of insertion, as the ids grow.
        ASSERT_EQ(searchHits(c, "quarterly"), (std::vector<std::int64_t>{doomed, kept}));
        const Usage before = *usage(c, account_, "y@example.org");
        // Both messages come from the same sender. Fatal together with the next line, because the
        // later expectations mean nothing if the setup did not work.
        ASSERT_EQ(before.received, 2);
        // The sender, one to and one cc recipient.
        ASSERT_EQ(addresses(c, doomed).size(), 3u);

        c.execute("DELETE FROM message WHERE id = ?", doomed);

        EXPECT_EQ(searchHits(c, "quarterly"), std::vector<std::int64_t>{kept});
        // A word that occurred in the deleted message alone must find nothing, which shows that
        // its terms have left the index.
        EXPECT_EQ(searchHits(c, "report"), std::vector<std::int64_t>{});
        EXPECT_TRUE(addresses(c, doomed).empty());
        EXPECT_EQ(addresses(c, kept).size(), 3u);
        // The counts describe past contact, so they stay at two received messages although one is
        // gone.
        EXPECT_EQ(usage(c, account_, "y@example.org"), before);
    });
}

// Rows in every account-owned table, reaching each kind of dependent row once.
void populateAccount(Connection& c, std::int64_t account, const std::string& tag)
{
    // Has to be called right after the insert whose id is wanted, because the next insert replaces
    // the value.
    const auto id = [&] { return c.lastInsertRowId(); };
    const std::string when = "2025-03-01 09:00:00.000";
    c.execute("INSERT INTO signature (account_id, name, created_at) VALUES (?, 'sig', ?)", account, when);
    const std::int64_t signature = id();
    c.execute("INSERT INTO identity (account_id, email, signature_id) VALUES (?, ?, ?)", account,
        "alias-" + tag + "@corvane.test", signature);
    const std::int64_t identity = id();
    c.execute("INSERT INTO server_config (account_id, imap_host, imap_port, imap_security, smtp_host, smtp_port, "
              "smtp_security, username, auth_method) VALUES (?, 'imap', 993, 'tls', 'smtp', 465, 'tls', ?, 'password')",
        account, tag);
    c.execute("INSERT INTO mailbox (account_id, remote_id, name, path) VALUES (?, 'INBOX', 'Inbox', 'Inbox')", account);
    const std::int64_t inbox = id();
    // A child of the first mailbox, so that the deletion also has to pass through a mailbox's
    // reference to its parent.
    c.execute("INSERT INTO mailbox (account_id, remote_id, name, path, parent_id) VALUES (?, 'INBOX/Sub', 'Sub', "
              "'Inbox/Sub', ?)",
        account, inbox);
    const std::int64_t subfolder = id();
    // One row without a mailbox and one with, so both partial unique indexes of sync_state are
    // involved.
    c.execute("INSERT INTO sync_state (account_id, mailbox_id) VALUES (?, NULL)", account);
    c.execute("INSERT INTO sync_state (account_id, mailbox_id) VALUES (?, ?)", account, subfolder);
    c.execute("INSERT INTO thread (account_id, last_date) VALUES (?, ?)", account, when);
    const std::int64_t thread = id();
    // Through the triggers this also fills message_address, with the sender and the friend, and
    // address_usage, with the sender of received mail.
    c.execute("INSERT INTO message (account_id, thread_id, remote_id, from_addr, to_json, date) "
              "VALUES (?, ?, 'm1', ?, '[{\"address\":\"friend@example.org\"}]', ?)",
        account, thread, "sender-" + tag + "@example.org", when);
    const std::int64_t message = id();
    // The first word is shared by the accounts and serves to count entries; the tag tells them
    // apart.
    indexMessage(c, message, "invoice " + tag);
    c.execute("INSERT INTO message_mailbox (message_id, mailbox_id, uid) VALUES (?, ?, 7)", message, subfolder);
    c.execute("INSERT INTO attachment (message_id, part_id) VALUES (?, '2')", message);
    c.execute("INSERT INTO privacy_stat (message_id) VALUES (?)", message);
    // One snooze hangs on the message and the next on the thread. The table's CHECK asks for at
    // least one of them, and each reference has its own cascade.
    c.execute("INSERT INTO snooze (message_id, until, created_at) VALUES (?, ?, ?)", message, when, when);
    c.execute("INSERT INTO snooze (thread_id, until, created_at) VALUES (?, ?, ?)", thread, when, when);
    c.execute("INSERT INTO pending_op (account_id, op, created_at) VALUES (?, 'markRead', ?)", account, when);
    // Refers to the message as well as the account, and the two have different delete actions: the
    // account removes the draft, a message alone would just clear the reference.
    c.execute("INSERT INTO draft (account_id, from_email, parent_message_id, created_at, updated_at) "
              "VALUES (?, 'me@corvane.test', ?, ?, ?)",
        account, message, when, when);
    // Depends on the account and on an identity that is deleted with it, so two actions meet on
    // one row.
    c.execute("INSERT INTO outbox (account_id, identity_id, mime_blob, created_at) VALUES (?, ?, '', ?)", account,
        identity, when);
    c.execute("INSERT INTO followup_reminder (account_id, message_id_header, sent_at, due_at, created_at) "
              "VALUES (?, '<a@b>', ?, ?, ?)",
        account, when, when, when);
    c.execute("INSERT INTO screener_sender (account_id, address, first_seen) VALUES (?, 'new@example.org', ?)", account,
        when);
    c.execute("INSERT INTO rule (account_id) VALUES (?)", account);
    c.execute("INSERT INTO unsubscribe (account_id, sender, method, target, created_at) "
              "VALUES (?, 'news@example.org', 'url', 'https://example.org/u', ?)",
        account, when);
    c.execute("INSERT INTO stat_daily (day, account_id, key, value) VALUES ('2025-03-01', ?, 'received', 3)", account);
}

TEST_F(SchemaBehaviour, DeletingAnAccountRemovesAllItsRowsAndLeavesOtherAccountsAlone)
{
    const auto snapshot = [](Connection& c) {
        std::map<std::string, std::int64_t> counts;
        for (const ExpectedTable& table : expectedTables()) {
            // The names come from the expectations and cannot be bound as parameters, so they are
            // quoted into the text. Going through expectedTables brings a new table into the
            // comparison without a change here.
            counts[table.name] = scalar(c, "SELECT count(*) FROM \"" + table.name + "\"");
        }
        // The full-text table is counted by searching for the word both accounts share, so terms
        // left in the index would show up.
        counts[ftsTable] = static_cast<std::int64_t>(searchHits(c, "invoice").size());
        return counts;
    };
    write([&](Connection& c) {
        const std::int64_t kept = insertAccount(c, "imap", "kept@corvane.test");
        populateAccount(c, kept, "kept");
        // Taken before the second account exists; the deletion has to bring the database back to
        // exactly these counts.
        const auto keptOnly = snapshot(c);

        const std::int64_t doomed = insertAccount(c, "gmail", "doomed@corvane.test");
        populateAccount(c, doomed, "doomed");
        // Ties a draft of the kept account to the one about to be deleted. Its ON DELETE SET NULL
        // must clear the reference, whereas a cascade would take the draft away.
        c.execute("UPDATE draft SET remote_account_id = ? WHERE account_id = ?", doomed, kept);
        const auto both = snapshot(c);
        // Guards against an empty proof: for a table that got no row of the second account, the
        // comparison after the deletion would succeed whatever the schema does.
        for (const char* table : {"account", "signature", "identity", "server_config", "sync_state", "mailbox",
                 "thread", "message", "message_mailbox", "attachment", "privacy_stat", "snooze", "message_address",
                 "address_usage", "pending_op", "draft", "outbox", "followup_reminder", "screener_sender", "rule",
                 "unsubscribe", "stat_daily", "message_fts"}) {
            EXPECT_GT(both.at(table), keptOnly.at(table)) << table << " got no row of the second account";
        }

        // The one statement under test; foreign keys and triggers do the rest. Rows deleted by a
        // cascade fire their DELETE triggers too, which is how the full-text entry goes with its
        // message.
        c.execute("DELETE FROM account WHERE id = ?", doomed);

        // Counts that are too high mean rows left behind, counts that are too low mean rows taken
        // from the other account.
        EXPECT_EQ(snapshot(c), keptOnly);
        // Equal counts could not show this: the draft is still there, and its reference to the
        // deleted account is now NULL.
        EXPECT_EQ(scalar(c, "SELECT count(*) FROM draft WHERE account_id = ? AND remote_account_id IS NULL", kept), 1);
        // Shows that the entry left in the index is the one of the kept account, which the count
        // for the shared word cannot tell.
        EXPECT_EQ(searchHits(c, "kept").size(), 1u);
        // The sender and the one recipient of the kept account's message.
        EXPECT_EQ(scalar(c, "SELECT count(*) FROM message_address WHERE account_id = ?", kept), 2);
    });
}

}  // namespace
}  // namespace corvane
