/*
 * Defines the mail database as an ordered list of named migrations, most of them SQL scripts
 * wrapped by runSql and three of them functions that run several steps in turn. Each step builds
 * on the tables, indexes and triggers left by earlier ones, so what counts is the order in
 * migrations() and not the order of the scripts in the source, where v14 stands above v11. Much of
 * the upkeep lives in triggers: search entries, address statistics and the attachment library's
 * copies follow writes to message and attachment whichever code makes them. Classification rules
 * used by v4 are kept in a namespace of their own.
 */
#include "Storage/Schema.h"

#include "MIME/MIME.h"
#include "Platform/Ascii.h"
#include "Storage/SearchEntryLength.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace corvane::Schema {

namespace {

// The first schema. followup_reminder and screener_sender have shapes here that
// "v8_followup_screener" replaces; the columns later migrations add are absent.
constexpr const char* v1Initial = R"sql(
CREATE TABLE account (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    kind TEXT NOT NULL CHECK (kind IN ('imap', 'icloud', 'gmail', 'graph')),
    email TEXT NOT NULL,
    display_name TEXT NOT NULL DEFAULT '',
    color TEXT NOT NULL,
    status TEXT NOT NULL DEFAULT 'active' CHECK (status IN ('active', 'paused', 'error')),
    ai_mode TEXT NOT NULL DEFAULT 'off' CHECK (ai_mode IN ('off', 'corvane', 'byok')),
    ai_provider TEXT,
    sort_order INTEGER NOT NULL DEFAULT 0,
    created_at DATETIME NOT NULL,
    UNIQUE (kind, email COLLATE NOCASE)
);

CREATE TABLE signature (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    account_id INTEGER REFERENCES account(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    body TEXT NOT NULL DEFAULT '',
    created_at DATETIME NOT NULL
);
CREATE INDEX signature_account ON signature(account_id);

CREATE TABLE identity (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    account_id INTEGER NOT NULL REFERENCES account(id) ON DELETE CASCADE,
    email TEXT NOT NULL,
    name TEXT NOT NULL DEFAULT '',
    signature_id INTEGER REFERENCES signature(id) ON DELETE SET NULL,
    is_default BOOLEAN NOT NULL DEFAULT 0,
    source TEXT NOT NULL DEFAULT 'provider' CHECK (source IN ('provider', 'manual')),
    UNIQUE (account_id, email COLLATE NOCASE)
);
CREATE INDEX identity_signature ON identity(signature_id);

CREATE TABLE server_config (
    account_id INTEGER PRIMARY KEY REFERENCES account(id) ON DELETE CASCADE,
    imap_host TEXT NOT NULL,
    imap_port INTEGER NOT NULL,
    imap_security TEXT NOT NULL CHECK (imap_security IN ('tls', 'starttls')),
    smtp_host TEXT NOT NULL,
    smtp_port INTEGER NOT NULL,
    smtp_security TEXT NOT NULL CHECK (smtp_security IN ('tls', 'starttls')),
    username TEXT NOT NULL,
    auth_method TEXT NOT NULL CHECK (auth_method IN ('password', 'xoauth2'))
);

CREATE TABLE mailbox (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    account_id INTEGER NOT NULL REFERENCES account(id) ON DELETE CASCADE,
    remote_id TEXT NOT NULL,
    name TEXT NOT NULL,
    path TEXT NOT NULL,
    role TEXT NOT NULL DEFAULT 'custom'
        CHECK (role IN ('inbox', 'sent', 'drafts', 'trash', 'spam', 'archive', 'custom')),
    is_label BOOLEAN NOT NULL DEFAULT 0,
    parent_id INTEGER REFERENCES mailbox(id) ON DELETE CASCADE,
    is_favorite BOOLEAN NOT NULL DEFAULT 0,
    unread_count INTEGER NOT NULL DEFAULT 0,
    total_count INTEGER NOT NULL DEFAULT 0,
    sort_order INTEGER NOT NULL DEFAULT 0,
    UNIQUE (account_id, remote_id)
);
CREATE INDEX mailbox_parent ON mailbox(parent_id);
CREATE INDEX mailbox_role ON mailbox(role, account_id);

CREATE TABLE sync_state (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    account_id INTEGER NOT NULL REFERENCES account(id) ON DELETE CASCADE,
    mailbox_id INTEGER REFERENCES mailbox(id) ON DELETE CASCADE,
    uidvalidity INTEGER,
    uidnext INTEGER,
    highestmodseq INTEGER,
    gmail_history_id TEXT,
    graph_delta_link TEXT,
    last_full_sync_at DATETIME,
    last_sync_at DATETIME
);
CREATE UNIQUE INDEX sync_state_mailbox ON sync_state(mailbox_id) WHERE mailbox_id IS NOT NULL;
CREATE UNIQUE INDEX sync_state_account ON sync_state(account_id) WHERE mailbox_id IS NULL;

CREATE TABLE thread (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    account_id INTEGER NOT NULL REFERENCES account(id) ON DELETE CASCADE,
    remote_thread_id TEXT,
    subject_norm TEXT NOT NULL DEFAULT '',
    last_date DATETIME NOT NULL,
    message_count INTEGER NOT NULL DEFAULT 0,
    unread_count INTEGER NOT NULL DEFAULT 0
);
CREATE UNIQUE INDEX thread_remote ON thread(account_id, remote_thread_id) WHERE remote_thread_id IS NOT NULL;
CREATE INDEX thread_account_date ON thread(account_id, last_date DESC);

CREATE TABLE message (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    account_id INTEGER NOT NULL REFERENCES account(id) ON DELETE CASCADE,
    thread_id INTEGER REFERENCES thread(id) ON DELETE SET NULL,
    remote_id TEXT NOT NULL,
    message_id_header TEXT,
    in_reply_to TEXT,
    references_header TEXT,
    subject TEXT NOT NULL DEFAULT '',
    from_name TEXT,
    from_addr TEXT NOT NULL DEFAULT '',
    to_json TEXT NOT NULL DEFAULT '[]',
    cc_json TEXT NOT NULL DEFAULT '[]',
    bcc_json TEXT NOT NULL DEFAULT '[]',
    reply_to_json TEXT NOT NULL DEFAULT '[]',
    date DATETIME NOT NULL,
    snippet TEXT NOT NULL DEFAULT '',
    size INTEGER NOT NULL DEFAULT 0,
    is_seen BOOLEAN NOT NULL DEFAULT 0,
    is_flagged BOOLEAN NOT NULL DEFAULT 0,
    is_answered BOOLEAN NOT NULL DEFAULT 0,
    is_draft BOOLEAN NOT NULL DEFAULT 0,
    has_attachments BOOLEAN NOT NULL DEFAULT 0,
    list_unsubscribe TEXT,
    list_unsubscribe_post TEXT,
    auth_results TEXT,
    spam_score DOUBLE,
    phishing_flags TEXT,
    body_state TEXT NOT NULL DEFAULT 'none' CHECK (body_state IN ('none', 'partial', 'full')),
    body_blob TEXT,
    category TEXT,
    snoozed_until DATETIME,
    indexed_at DATETIME,
    UNIQUE (account_id, remote_id)
);
CREATE INDEX message_account_date ON message(account_id, date DESC);
CREATE INDEX message_date ON message(date DESC);
CREATE INDEX message_thread ON message(thread_id);
CREATE INDEX message_message_id ON message(message_id_header);
CREATE INDEX message_snoozed ON message(snoozed_until) WHERE snoozed_until IS NOT NULL;
CREATE INDEX message_unindexed ON message(id) WHERE indexed_at IS NULL;

CREATE TABLE message_mailbox (
    message_id INTEGER NOT NULL REFERENCES message(id) ON DELETE CASCADE,
    mailbox_id INTEGER NOT NULL REFERENCES mailbox(id) ON DELETE CASCADE,
    uid INTEGER,
    PRIMARY KEY (message_id, mailbox_id)
) WITHOUT ROWID;
CREATE INDEX message_mailbox_mailbox ON message_mailbox(mailbox_id, uid);

CREATE TABLE attachment (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    message_id INTEGER NOT NULL REFERENCES message(id) ON DELETE CASCADE,
    part_id TEXT NOT NULL,
    filename TEXT NOT NULL DEFAULT '',
    mime_type TEXT NOT NULL DEFAULT 'application/octet-stream',
    size INTEGER NOT NULL DEFAULT 0,
    content_id TEXT,
    is_inline BOOLEAN NOT NULL DEFAULT 0,
    blob TEXT,
    quarantined BOOLEAN NOT NULL DEFAULT 1,
    UNIQUE (message_id, part_id)
);
CREATE INDEX attachment_filename ON attachment(filename COLLATE NOCASE);

CREATE TABLE contact (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL DEFAULT '',
    source TEXT NOT NULL CHECK (source IN ('sent', 'macos', 'manual')),
    last_contacted DATETIME,
    send_count INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE contact_address (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    contact_id INTEGER NOT NULL REFERENCES contact(id) ON DELETE CASCADE,
    address TEXT NOT NULL UNIQUE COLLATE NOCASE
);
CREATE INDEX contact_address_contact ON contact_address(contact_id);

CREATE TABLE outbox (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    account_id INTEGER NOT NULL REFERENCES account(id) ON DELETE CASCADE,
    identity_id INTEGER REFERENCES identity(id) ON DELETE SET NULL,
    mime_blob TEXT NOT NULL,
    state TEXT NOT NULL DEFAULT 'queued'
        CHECK (state IN ('queued', 'undo_window', 'sending', 'sent', 'failed')),
    send_at DATETIME,
    undo_until DATETIME,
    provider_scheduled BOOLEAN NOT NULL DEFAULT 0,
    last_error TEXT,
    created_at DATETIME NOT NULL
);
CREATE INDEX outbox_state ON outbox(state, send_at);
CREATE INDEX outbox_account ON outbox(account_id);
CREATE INDEX outbox_identity ON outbox(identity_id);

CREATE TABLE pending_op (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    account_id INTEGER NOT NULL REFERENCES account(id) ON DELETE CASCADE,
    op TEXT NOT NULL,
    payload TEXT NOT NULL DEFAULT '{}',
    attempts INTEGER NOT NULL DEFAULT 0,
    last_error TEXT,
    created_at DATETIME NOT NULL
);
CREATE INDEX pending_op_account ON pending_op(account_id, id);

CREATE TABLE snooze (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    message_id INTEGER REFERENCES message(id) ON DELETE CASCADE,
    thread_id INTEGER REFERENCES thread(id) ON DELETE CASCADE,
    until DATETIME NOT NULL,
    created_at DATETIME NOT NULL,
    CHECK (message_id IS NOT NULL OR thread_id IS NOT NULL)
);
CREATE INDEX snooze_until ON snooze(until);
CREATE INDEX snooze_message ON snooze(message_id);
CREATE INDEX snooze_thread ON snooze(thread_id);

CREATE TABLE followup_reminder (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    message_id INTEGER REFERENCES message(id) ON DELETE CASCADE,
    thread_id INTEGER REFERENCES thread(id) ON DELETE CASCADE,
    until DATETIME NOT NULL,
    created_at DATETIME NOT NULL,
    CHECK (message_id IS NOT NULL OR thread_id IS NOT NULL)
);
CREATE INDEX followup_reminder_until ON followup_reminder(until);
CREATE INDEX followup_reminder_message ON followup_reminder(message_id);
CREATE INDEX followup_reminder_thread ON followup_reminder(thread_id);

CREATE TABLE screener_sender (
    address TEXT PRIMARY KEY COLLATE NOCASE,
    decision TEXT NOT NULL DEFAULT 'pending' CHECK (decision IN ('pending', 'allowed', 'blocked')),
    first_seen DATETIME NOT NULL
) WITHOUT ROWID;

CREATE TABLE rule (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL DEFAULT '',
    conditions_json TEXT NOT NULL DEFAULT '[]',
    actions_json TEXT NOT NULL DEFAULT '[]',
    enabled BOOLEAN NOT NULL DEFAULT 1,
    sort_order INTEGER NOT NULL DEFAULT 0,
    is_advanced BOOLEAN NOT NULL DEFAULT 0
);

CREATE TABLE template (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL,
    body TEXT NOT NULL DEFAULT '',
    variables_json TEXT NOT NULL DEFAULT '[]',
    created_at DATETIME NOT NULL
);

CREATE TABLE remote_content_allow (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    sender_or_domain TEXT NOT NULL UNIQUE COLLATE NOCASE,
    created_at DATETIME NOT NULL
);

CREATE TABLE privacy_stat (
    message_id INTEGER PRIMARY KEY REFERENCES message(id) ON DELETE CASCADE,
    trackers_blocked INTEGER NOT NULL DEFAULT 0,
    remote_blocked INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE ai_action_log (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    message_id INTEGER REFERENCES message(id) ON DELETE SET NULL,
    action TEXT NOT NULL CHECK (action IN ('label', 'move', 'categorize', 'draft', 'summarize')),
    from_mailbox INTEGER REFERENCES mailbox(id) ON DELETE SET NULL,
    to_mailbox INTEGER REFERENCES mailbox(id) ON DELETE SET NULL,
    at DATETIME NOT NULL,
    undone_at DATETIME
);
CREATE INDEX ai_action_log_message ON ai_action_log(message_id);
CREATE INDEX ai_action_log_from ON ai_action_log(from_mailbox);
CREATE INDEX ai_action_log_to ON ai_action_log(to_mailbox);

CREATE TABLE ai_usage_log (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    at DATETIME NOT NULL,
    mode TEXT NOT NULL CHECK (mode IN ('corvane', 'byok')),
    provider TEXT NOT NULL,
    model TEXT NOT NULL,
    feature TEXT NOT NULL,
    input_tokens INTEGER NOT NULL DEFAULT 0,
    output_tokens INTEGER NOT NULL DEFAULT 0,
    est_cost DOUBLE,
    credits DOUBLE
);
CREATE INDEX ai_usage_log_at ON ai_usage_log(at);

CREATE TABLE focus_session (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    started_at DATETIME NOT NULL,
    ends_at DATETIME NOT NULL,
    ended_at DATETIME
);

CREATE TABLE stat_daily (
    day TEXT NOT NULL,
    account_id INTEGER NOT NULL REFERENCES account(id) ON DELETE CASCADE,
    key TEXT NOT NULL,
    value DOUBLE NOT NULL DEFAULT 0,
    PRIMARY KEY (day, account_id, key)
) WITHOUT ROWID;
CREATE INDEX stat_daily_account ON stat_daily(account_id);

CREATE TABLE setting (
    key TEXT PRIMARY KEY,
    value_json TEXT NOT NULL
) WITHOUT ROWID;

CREATE VIRTUAL TABLE message_fts USING fts5(
    subject,
    from_text,
    to_text,
    body_text,
    attachment_names,
    content = '',
    contentless_delete = 1,
    tokenize = "unicode61 remove_diacritics 2",
    prefix = '2 3'
);

-- Runs for every delete, cascades included, so no entry outlives its message.
CREATE TRIGGER message_fts_delete AFTER DELETE ON message
FOR EACH ROW
BEGIN
    DELETE FROM message_fts WHERE rowid = old.id;
END;
)sql";

// A partial index: it holds the unseen messages alone, so it stays small in a mailbox that is
// mostly read. SQLite can use it only for a query whose condition implies is_seen = 0. Marking a
// message as seen takes its entry out, and marking it unseen puts the entry back.
constexpr const char* v2SyncIndexes = R"sql(
CREATE INDEX message_unseen ON message(id) WHERE is_seen = 0;
)sql";

// The column has no default, so messages already stored get NULL, which ReaderStore::htmlBody
// reports as no HTML body. ADD COLUMN appends at the end of the table, after indexed_at.
constexpr const char* v3HtmlBody = R"sql(
ALTER TABLE message ADD COLUMN html_blob TEXT;
)sql";

// SQLite adds a NOT NULL column to an existing table only with a default that is not NULL. Each
// stored attachment thus starts as 'other', and v4AttachmentKind then sets the real kind. The
// default stays in force afterwards: an insert that does not name the column, such as one made
// from the Attachment mapping, gives 'other' as well.
constexpr const char* v4AddKind = R"sql(
ALTER TABLE attachment ADD COLUMN kind TEXT NOT NULL DEFAULT 'other';
)sql";

// Kept apart from the script that adds the column, so that the index on kind is built once over
// the final values and not changed row by row during the classification. The second index holds
// only messages flagged as having attachments, in date order within each account, so such a list
// can be read newest first without a sort.
constexpr const char* v4Indexes = R"sql(
CREATE INDEX attachment_kind ON attachment(kind);
CREATE INDEX message_with_attachments ON message(account_id, date DESC) WHERE has_attachments = 1;
)sql";

// The names to and references are SQL keywords, which is why they stand in quotes here and need
// them in other statements too. The references decide what outlives what: deleting the owning
// account deletes the draft, whereas deleting the parent message or the account in
// remote_account_id only clears the column. Each of these columns has an index, because a delete
// in the parent table has to find the rows that refer to it. A plain draft needs neither body_html
// nor body_rich, so both may be NULL.
constexpr const char* v5Drafts = R"sql(
CREATE TABLE draft (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    account_id INTEGER NOT NULL REFERENCES account(id) ON DELETE CASCADE,
    from_email TEXT NOT NULL,
    from_name TEXT NOT NULL DEFAULT '',
    "to" TEXT NOT NULL DEFAULT '[]',
    cc TEXT NOT NULL DEFAULT '[]',
    bcc TEXT NOT NULL DEFAULT '[]',
    subject TEXT NOT NULL DEFAULT '',
    body_text TEXT NOT NULL DEFAULT '',
    body_html TEXT,
    body_rich BLOB,
    is_plain BOOLEAN NOT NULL DEFAULT 0,
    kind TEXT NOT NULL DEFAULT 'new' CHECK (kind IN ('new', 'reply', 'replyAll', 'forward')),
    parent_message_id INTEGER REFERENCES message(id) ON DELETE SET NULL,
    in_reply_to TEXT,
    "references" TEXT,
    attachments TEXT NOT NULL DEFAULT '[]',
    files_directory TEXT,
    remote_id TEXT,
    remote_account_id INTEGER REFERENCES account(id) ON DELETE SET NULL,
    state TEXT NOT NULL DEFAULT 'editing' CHECK (state IN ('editing', 'sending')),
    created_at DATETIME NOT NULL,
    updated_at DATETIME NOT NULL
);
CREATE INDEX draft_account ON draft(account_id);
CREATE INDEX draft_parent ON draft(parent_message_id);
CREATE INDEX draft_remote_account ON draft(remote_account_id);
)sql";

constexpr const char* v6Tables = R"sql(
CREATE TABLE message_address (
    message_id INTEGER NOT NULL REFERENCES message(id) ON DELETE CASCADE,
    account_id INTEGER NOT NULL REFERENCES account(id) ON DELETE CASCADE,
    role TEXT NOT NULL CHECK (role IN ('from', 'to', 'cc', 'bcc')),
    email TEXT NOT NULL COLLATE NOCASE,
    name TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (message_id, role, email)
) WITHOUT ROWID;
CREATE INDEX message_address_email ON message_address(email COLLATE NOCASE, message_id);

CREATE TABLE address_usage (
    account_id INTEGER NOT NULL REFERENCES account(id) ON DELETE CASCADE,
    email TEXT NOT NULL COLLATE NOCASE,
    name TEXT NOT NULL DEFAULT '',
    sent_count INTEGER NOT NULL DEFAULT 0,
    received_count INTEGER NOT NULL DEFAULT 0,
    last_date DATETIME,
    PRIMARY KEY (account_id, email)
) WITHOUT ROWID;
CREATE INDEX address_usage_email ON address_usage(email COLLATE NOCASE);

ALTER TABLE template ADD COLUMN subject TEXT NOT NULL DEFAULT '';
ALTER TABLE template ADD COLUMN updated_at DATETIME;
)sql";

// The rules of message_address_fill applied to every stored message in one statement, in
// the order the trigger would insert them, so INSERT OR IGNORE keeps the same first row.
// A list that is not a valid JSON array counts as empty, and an element that is not an
// object has no address (json_extract would fail on a bare string).
constexpr const char* v6FillMessageAddress = R"sql(
WITH lists AS (
    SELECT id, account_id, 'to' AS role, 1 AS role_order, to_json AS list FROM message
    UNION ALL
    SELECT id, account_id, 'cc', 2, cc_json FROM message
    UNION ALL
    SELECT id, account_id, 'bcc', 3, bcc_json FROM message
),
entries AS (
    SELECT id AS message_id,
           account_id,
           'from' AS role,
           lower(trim(from_addr)) AS email,
           coalesce(from_name, '') AS name,
           0 AS role_order,
           0 AS position
    FROM message
    WHERE trim(from_addr) <> ''
    UNION ALL
    SELECT lists.id,
           lists.account_id,
           lists.role,
           lower(trim(json_extract(element.value, '$.address'))),
           coalesce(json_extract(element.value, '$.name'), ''),
           lists.role_order,
           element.key
    FROM lists
    JOIN json_each(
        CASE
            WHEN NOT json_valid(lists.list) THEN '[]'
            WHEN json_type(lists.list) = 'array' THEN lists.list
            ELSE '[]'
        END
    ) AS element
    WHERE element.type = 'object'
      AND trim(coalesce(json_extract(element.value, '$.address'), '')) <> ''
)
INSERT OR IGNORE INTO message_address (message_id, account_id, role, email, name)
SELECT message_id, account_id, role, email, name
FROM entries
ORDER BY message_id, role_order, position;
)sql";

// One row per account and correspondent from the rows just made, with the counting rules of
// address_usage_fill. The name is that of the latest counted row with a name; on equal dates
// the row the trigger would have inserted last wins. Dates compare as text, as in the trigger.
constexpr const char* v6FillAddressUsage = R"sql(
WITH own(email) AS (
    SELECT lower(email) FROM account
    UNION
    SELECT lower(email) FROM identity
),
counted AS (
    SELECT a.account_id,
           a.email,
           a.name,
           CAST(m.date AS TEXT) AS date,
           CASE WHEN a.role <> 'from' THEN 1 ELSE 0 END AS sent,
           CASE WHEN a.role = 'from' THEN 1 ELSE 0 END AS received,
           row_number() OVER (
               PARTITION BY a.account_id, a.email
               ORDER BY a.name <> '' DESC,
                        CAST(m.date AS TEXT) DESC,
                        a.message_id DESC,
                        CASE a.role WHEN 'from' THEN 0 WHEN 'to' THEN 1 WHEN 'cc' THEN 2 ELSE 3 END DESC
           ) AS name_rank
    FROM message_address AS a
    JOIN message AS m ON m.id = a.message_id
    WHERE lower(a.email) NOT IN (SELECT email FROM own)
      AND (a.role = 'from' OR lower(m.from_addr) IN (SELECT email FROM own))
)
INSERT INTO address_usage (account_id, email, name, sent_count, received_count, last_date)
SELECT account_id,
       email,
       max(CASE WHEN name_rank = 1 THEN name END),
       sum(sent),
       sum(received),
       max(date)
FROM counted
GROUP BY account_id, email;
)sql";

// Created after the backfill so that it is not counted twice. Dates are compared as text,
// a missing stored date as ''.
constexpr const char* v6Triggers = R"sql(
CREATE TRIGGER message_address_fill AFTER INSERT ON message
FOR EACH ROW
BEGIN
    INSERT OR IGNORE INTO message_address (message_id, account_id, role, email, name)
    SELECT NEW.id, NEW.account_id, 'from', lower(trim(NEW.from_addr)), coalesce(NEW.from_name, '')
    WHERE trim(NEW.from_addr) <> '';

    INSERT OR IGNORE INTO message_address (message_id, account_id, role, email, name)
    SELECT NEW.id,
           NEW.account_id,
           lists.role,
           lower(trim(json_extract(element.value, '$.address'))),
           coalesce(json_extract(element.value, '$.name'), '')
    FROM (
        SELECT 'to' AS role, 1 AS role_order, NEW.to_json AS list
        UNION ALL SELECT 'cc', 2, NEW.cc_json
        UNION ALL SELECT 'bcc', 3, NEW.bcc_json
    ) AS lists
    JOIN json_each(
        CASE
            WHEN NOT json_valid(lists.list) THEN '[]'
            WHEN json_type(lists.list) = 'array' THEN lists.list
            ELSE '[]'
        END
    ) AS element
    WHERE element.type = 'object'
      AND trim(coalesce(json_extract(element.value, '$.address'), '')) <> ''
    ORDER BY lists.role_order, element.key;
END;

CREATE TRIGGER address_usage_fill AFTER INSERT ON message_address
FOR EACH ROW
WHEN NOT EXISTS (SELECT 1 FROM account WHERE email = NEW.email COLLATE NOCASE)
 AND NOT EXISTS (SELECT 1 FROM identity WHERE email = NEW.email COLLATE NOCASE)
BEGIN
    INSERT INTO address_usage (account_id, email, name, sent_count, received_count, last_date)
    SELECT NEW.account_id,
           NEW.email,
           NEW.name,
           CASE WHEN NEW.role <> 'from' AND sender.own THEN 1 ELSE 0 END,
           CASE WHEN NEW.role = 'from' THEN 1 ELSE 0 END,
           sender.date
    FROM (
        SELECT m.date,
               EXISTS (SELECT 1 FROM account WHERE email = m.from_addr COLLATE NOCASE)
                   OR EXISTS (SELECT 1 FROM identity WHERE email = m.from_addr COLLATE NOCASE) AS own
        FROM message AS m
        WHERE m.id = NEW.message_id
    ) AS sender
    WHERE NEW.role = 'from' OR sender.own
    ON CONFLICT (account_id, email) DO UPDATE SET
        sent_count = sent_count + excluded.sent_count,
        received_count = received_count + excluded.received_count,
        name = CASE
            WHEN excluded.name <> ''
                 AND (name = ''
                      OR CAST(excluded.last_date AS TEXT) >= coalesce(CAST(last_date AS TEXT), ''))
                THEN excluded.name
            ELSE name
        END,
        last_date = CASE
            WHEN CAST(excluded.last_date AS TEXT) > coalesce(CAST(last_date AS TEXT), '')
                THEN excluded.last_date
            ELSE last_date
        END;
END;
)sql";

// Columns added to filled tables have to suit the rows already there. Old rules get match_all 1
// and stop_processing 0 from the defaults, while woke_at, created_at and the outbox columns are
// NULL for old rows, so readers must expect NULL. A column with REFERENCES can be added while
// foreign keys are enforced only if its default is NULL, which is the case for rule.account_id.
// The sender in unsubscribe is indexed but not unique, so the same sender may have several rows.
constexpr const char* v7Automation = R"sql(
ALTER TABLE snooze ADD COLUMN woke_at DATETIME;

ALTER TABLE rule ADD COLUMN account_id INTEGER REFERENCES account(id) ON DELETE CASCADE;
ALTER TABLE rule ADD COLUMN match_all BOOLEAN NOT NULL DEFAULT 1;
ALTER TABLE rule ADD COLUMN stop_processing BOOLEAN NOT NULL DEFAULT 0;
ALTER TABLE rule ADD COLUMN created_at DATETIME;

ALTER TABLE outbox ADD COLUMN remote_ref TEXT;
ALTER TABLE outbox ADD COLUMN summary_json TEXT;

CREATE TABLE unsubscribe (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    account_id INTEGER REFERENCES account(id) ON DELETE CASCADE,
    sender TEXT NOT NULL COLLATE NOCASE,
    method TEXT NOT NULL CHECK (method IN ('post', 'mailto', 'url')),
    target TEXT NOT NULL,
    created_at DATETIME NOT NULL
);
CREATE INDEX unsubscribe_sender ON unsubscribe(sender);
)sql";

// The first shapes held nothing worth carrying over: they are dropped with their rows.
constexpr const char* v8FollowupScreener = R"sql(
DROP TABLE followup_reminder;
CREATE TABLE followup_reminder (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    account_id INTEGER NOT NULL REFERENCES account(id) ON DELETE CASCADE,
    message_id_header TEXT NOT NULL,
    subject TEXT NOT NULL DEFAULT '',
    recipients_json TEXT NOT NULL DEFAULT '[]',
    sent_at DATETIME NOT NULL,
    due_at DATETIME NOT NULL,
    state TEXT NOT NULL DEFAULT 'waiting' CHECK (state IN ('waiting', 'due', 'replied', 'dismissed')),
    surfaced_at DATETIME,
    created_at DATETIME NOT NULL,
    UNIQUE (account_id, message_id_header)
);
CREATE INDEX followup_reminder_state ON followup_reminder(state, due_at);

DROP TABLE screener_sender;
CREATE TABLE screener_sender (
    account_id INTEGER NOT NULL REFERENCES account(id) ON DELETE CASCADE,
    address TEXT NOT NULL COLLATE NOCASE,
    name TEXT NOT NULL DEFAULT '',
    decision TEXT NOT NULL DEFAULT 'pending' CHECK (decision IN ('pending', 'allowed', 'blocked')),
    first_seen DATETIME NOT NULL,
    decided_at DATETIME,
    PRIMARY KEY (account_id, address)
) WITHOUT ROWID;

ALTER TABLE message ADD COLUMN screener_state TEXT CHECK (screener_state IN ('pending', 'blocked'));
CREATE INDEX message_screener ON message(screener_state) WHERE screener_state IS NOT NULL;
)sql";

// Holds the flagged messages alone, in date order, so both a newest-first list and a count of them
// can come from this index without a scan of all messages. That fits MessageStore::setFlagged,
// which updates no stored counter: the update of is_flagged moves the message into or out of the
// index by itself.
constexpr const char* v9FlaggedIndex = R"sql(
CREATE INDEX message_flagged ON message(date DESC) WHERE is_flagged = 1;
)sql";

// The Julian day of each message's date, for the search's walk from the newest message. A date
// that does not begin with a digit is left out (NULL): julianday() would read "now" as the time
// of writing, which an index may not hold.
constexpr const char* v10JulianDayIndex = R"sql(
CREATE INDEX message_julian_day ON message(julianday(CASE WHEN date GLOB '[0-9]*' THEN date END));
)sql";

// The search's walk from the newest message follows message_date, as the store writes dates in
// one form whose text sorts as its time; the index of Julian days that v10 added goes. Dates of
// any other form, which a round trip through strftime() changes, are kept apart for the walk.
// A date that does not begin with a digit is never handed to strftime(): it would read "now"
// as the time of writing, which an index may not hold.
constexpr const char* v12IrregularDateIndex = R"sql(
DROP INDEX message_julian_day;
CREATE INDEX message_date_irregular ON message(id)
    WHERE NOT coalesce(CASE WHEN date GLOB '[0-9]*' THEN date = strftime('%Y-%m-%d %H:%M:%f', date) END, 0);
)sql";

// The token counts of the search index's entries, 1,024 to a row, for the ranking's scoring of
// every match of a common word; filled from message_fts_docsize. A deleted message's count goes
// with its entry.
constexpr const char* v13EntryLengthTable = R"sql(
CREATE TABLE search_entry_length (
    chunk INTEGER PRIMARY KEY,
    tokens BLOB NOT NULL
);

CREATE TRIGGER search_entry_length_delete AFTER DELETE ON message
FOR EACH ROW
BEGIN
    UPDATE search_entry_length
    SET tokens = CAST(substr(tokens, 1, 2 * (old.id & 1023)) || zeroblob(2) || substr(tokens, 2 * (old.id & 1023) + 3)
        AS BLOB)
    WHERE chunk = old.id >> 10;
END;
)sql";

// The attachment library's searched texts are kept folded to lower case (cv_lower), so that a
// search compares them as stored instead of folding every row it reads.
constexpr const char* v14AttachmentFoldedText = R"sql(
DROP TRIGGER attachment_library_insert;
DROP TRIGGER attachment_library_moved;
DROP TRIGGER attachment_library_message;

UPDATE attachment SET search_text = cv_lower(search_text) WHERE search_text IS NOT NULL;

CREATE TRIGGER attachment_library_insert AFTER INSERT ON attachment
FOR EACH ROW
BEGIN
    UPDATE attachment SET (message_date, account_id, sender_addr, search_text) = (
        SELECT m.date, m.account_id, m.from_addr,
               cv_lower(new.filename || char(10) || m.subject || char(10) || coalesce(m.from_name, ''))
        FROM message m WHERE m.id = new.message_id)
    WHERE id = new.id;
END;

CREATE TRIGGER attachment_library_moved AFTER UPDATE OF message_id, filename ON attachment
FOR EACH ROW WHEN new.message_id IS NOT old.message_id OR new.filename IS NOT old.filename
BEGIN
    UPDATE attachment SET (message_date, account_id, sender_addr, search_text) = (
        SELECT m.date, m.account_id, m.from_addr,
               cv_lower(new.filename || char(10) || m.subject || char(10) || coalesce(m.from_name, ''))
        FROM message m WHERE m.id = new.message_id)
    WHERE id = new.id;
END;

CREATE TRIGGER attachment_library_message AFTER UPDATE OF date, account_id, from_addr, from_name, subject ON message
FOR EACH ROW WHEN new.date IS NOT old.date OR new.account_id IS NOT old.account_id
    OR new.from_addr IS NOT old.from_addr OR new.from_name IS NOT old.from_name OR new.subject IS NOT old.subject
BEGIN
    UPDATE attachment SET message_date = new.date, account_id = new.account_id, sender_addr = new.from_addr,
        search_text = cv_lower(filename || char(10) || new.subject || char(10) || coalesce(new.from_name, ''))
    WHERE message_id = new.id;
END;
)sql";

// The attachment library's list walks an index in its own order and stops at the page: each
// attachment carries copies of its message's date, account, sender and searched texts, kept in
// step by triggers whoever writes. The texts are joined by line breaks, which no search term
// holds, so a term matches the joined text exactly when it matches one of them.
constexpr const char* v11AttachmentLibrary = R"sql(
ALTER TABLE attachment ADD COLUMN message_date DATETIME;
ALTER TABLE attachment ADD COLUMN account_id INTEGER;
ALTER TABLE attachment ADD COLUMN sender_addr TEXT COLLATE NOCASE;
ALTER TABLE attachment ADD COLUMN search_text TEXT;

UPDATE attachment SET (message_date, account_id, sender_addr, search_text) = (
    SELECT m.date, m.account_id, m.from_addr,
           attachment.filename || char(10) || m.subject || char(10) || coalesce(m.from_name, '')
    FROM message m WHERE m.id = attachment.message_id);

CREATE INDEX attachment_library_date ON attachment(message_date DESC, id, search_text, sender_addr)
    WHERE is_inline = 0 OR content_id IS NULL;
CREATE INDEX attachment_library_kind ON attachment(kind, message_date DESC, id)
    WHERE is_inline = 0 OR content_id IS NULL;
CREATE INDEX attachment_library_sender ON attachment(sender_addr COLLATE NOCASE, message_date DESC, id)
    WHERE is_inline = 0 OR content_id IS NULL;
CREATE INDEX attachment_library_account ON attachment(account_id, message_date DESC, id)
    WHERE is_inline = 0 OR content_id IS NULL;

CREATE TRIGGER attachment_library_insert AFTER INSERT ON attachment
FOR EACH ROW
BEGIN
    UPDATE attachment SET (message_date, account_id, sender_addr, search_text) = (
        SELECT m.date, m.account_id, m.from_addr, new.filename || char(10) || m.subject || char(10) || coalesce(m.from_name, '')
        FROM message m WHERE m.id = new.message_id)
    WHERE id = new.id;
END;

CREATE TRIGGER attachment_library_moved AFTER UPDATE OF message_id, filename ON attachment
FOR EACH ROW WHEN new.message_id IS NOT old.message_id OR new.filename IS NOT old.filename
BEGIN
    UPDATE attachment SET (message_date, account_id, sender_addr, search_text) = (
        SELECT m.date, m.account_id, m.from_addr, new.filename || char(10) || m.subject || char(10) || coalesce(m.from_name, '')
        FROM message m WHERE m.id = new.message_id)
    WHERE id = new.id;
END;

CREATE TRIGGER attachment_library_message AFTER UPDATE OF date, account_id, from_addr, from_name, subject ON message
FOR EACH ROW WHEN new.date IS NOT old.date OR new.account_id IS NOT old.account_id
    OR new.from_addr IS NOT old.from_addr OR new.from_name IS NOT old.from_name OR new.subject IS NOT old.subject
BEGIN
    UPDATE attachment SET message_date = new.date, account_id = new.account_id, sender_addr = new.from_addr,
        search_text = filename || char(10) || new.subject || char(10) || coalesce(new.from_name, '')
    WHERE message_id = new.id;
END;

-- Messages flagged as having attachments whose part list is not stored yet, kept so that the
-- library counts them without looking at every flagged message.
CREATE TABLE attachment_pending (
    message_id INTEGER PRIMARY KEY
);
INSERT INTO attachment_pending (message_id)
SELECT m.id FROM message m
WHERE m.has_attachments = 1 AND NOT EXISTS (SELECT 1 FROM attachment a WHERE a.message_id = m.id);

CREATE TRIGGER attachment_pending_message_insert AFTER INSERT ON message
FOR EACH ROW WHEN new.has_attachments = 1
BEGIN
    INSERT OR IGNORE INTO attachment_pending (message_id)
    SELECT new.id WHERE NOT EXISTS (SELECT 1 FROM attachment WHERE message_id = new.id);
END;

CREATE TRIGGER attachment_pending_message_flag AFTER UPDATE OF has_attachments ON message
FOR EACH ROW WHEN new.has_attachments IS NOT old.has_attachments
BEGIN
    DELETE FROM attachment_pending WHERE message_id = new.id;
    INSERT OR IGNORE INTO attachment_pending (message_id)
    SELECT new.id WHERE new.has_attachments = 1 AND NOT EXISTS (SELECT 1 FROM attachment WHERE message_id = new.id);
END;

-- Runs for every delete, cascades included.
CREATE TRIGGER attachment_pending_message_delete AFTER DELETE ON message
FOR EACH ROW
BEGIN
    DELETE FROM attachment_pending WHERE message_id = old.id;
END;

CREATE TRIGGER attachment_pending_listed AFTER INSERT ON attachment
FOR EACH ROW
BEGIN
    DELETE FROM attachment_pending WHERE message_id = new.message_id;
END;

CREATE TRIGGER attachment_pending_unlisted AFTER DELETE ON attachment
FOR EACH ROW
BEGIN
    INSERT OR IGNORE INTO attachment_pending (message_id)
    SELECT m.id FROM message m WHERE m.id = old.message_id AND m.has_attachments = 1
        AND NOT EXISTS (SELECT 1 FROM attachment WHERE message_id = old.message_id);
END;

CREATE TRIGGER attachment_pending_moved AFTER UPDATE OF message_id ON attachment
FOR EACH ROW WHEN new.message_id IS NOT old.message_id
BEGIN
    DELETE FROM attachment_pending WHERE message_id = new.message_id;
    INSERT OR IGNORE INTO attachment_pending (message_id)
    SELECT m.id FROM message m WHERE m.id = old.message_id AND m.has_attachments = 1
        AND NOT EXISTS (SELECT 1 FROM attachment WHERE message_id = old.message_id);
END;
)sql";

// The rules by which "v4_attachment_kind" classified the attachments already stored, frozen as
// they stood: a migration must give the same rows on every machine and in every later version,
// so they read neither the system's MIME database nor the attachment code that keeps changing.
namespace v4 {

// One row of a classification table. What the key means depends on the table: a whole file
// extension, a whole media type, a word found anywhere in the type, or the beginning of the type.
// Both views point to string literals, so copies of them stay valid for the life of the program.
struct Rule {
    std::string_view key;
    // The stored kind.
    std::string_view kind;
};

// Lower-case extensions, in byte order.
constexpr auto extensionKinds = std::to_array<Rule>({{"3gp", "video"}, {"7z", "archive"}, {"aac", "audio"},
    {"aif", "audio"}, {"aiff", "audio"}, {"avi", "video"}, {"bmp", "image"}, {"bz2", "archive"}, {"csv", "spreadsheet"},
    {"dmg", "archive"}, {"doc", "document"}, {"docm", "document"}, {"docx", "document"}, {"dot", "document"},
    {"dotx", "document"}, {"eml", "document"}, {"flac", "audio"}, {"gif", "image"}, {"gz", "archive"},
    {"heic", "image"}, {"heif", "image"}, {"htm", "document"}, {"html", "document"}, {"ical", "calendar"},
    {"ico", "image"}, {"ics", "calendar"}, {"iso", "archive"}, {"jpe", "image"}, {"jpeg", "image"}, {"jpg", "image"},
    {"key", "presentation"}, {"log", "document"}, {"m4a", "audio"}, {"m4v", "video"}, {"md", "document"},
    {"mid", "audio"}, {"midi", "audio"}, {"mkv", "video"}, {"mov", "video"}, {"mp3", "audio"}, {"mp4", "video"},
    {"mpeg", "video"}, {"mpg", "video"}, {"numbers", "spreadsheet"}, {"odp", "presentation"}, {"ods", "spreadsheet"},
    {"odt", "document"}, {"oga", "audio"}, {"ogg", "audio"}, {"ogv", "video"}, {"opus", "audio"}, {"pages", "document"},
    {"pdf", "pdf"}, {"png", "image"}, {"pps", "presentation"}, {"ppsx", "presentation"}, {"ppt", "presentation"},
    {"pptm", "presentation"}, {"pptx", "presentation"}, {"psd", "image"}, {"rar", "archive"}, {"rtf", "document"},
    {"rtfd", "document"}, {"sit", "archive"}, {"sitx", "archive"}, {"svg", "image"}, {"tar", "archive"},
    {"tex", "document"}, {"tgz", "archive"}, {"tif", "image"}, {"tiff", "image"}, {"tsv", "spreadsheet"},
    {"txt", "document"}, {"vcf", "document"}, {"vcs", "calendar"}, {"wav", "audio"}, {"webm", "video"},
    {"webp", "image"}, {"wma", "audio"}, {"wmv", "video"}, {"wpd", "document"}, {"xls", "spreadsheet"},
    {"xlsb", "spreadsheet"}, {"xlsm", "spreadsheet"}, {"xlsx", "spreadsheet"}, {"xz", "archive"}, {"zip", "archive"}});

// Whole lower-case media types, tried first.
constexpr auto mimeTypeKinds = std::to_array<Rule>({{"application/gzip", "archive"}, {"application/msword", "document"},
    {"application/pdf", "pdf"}, {"application/rtf", "document"}, {"application/vnd.ms-excel", "spreadsheet"},
    {"application/vnd.ms-powerpoint", "presentation"}, {"application/vnd.rar", "archive"},
    {"application/x-7z-compressed", "archive"}, {"application/x-bzip2", "archive"}, {"application/x-gzip", "archive"},
    {"application/x-rar-compressed", "archive"}, {"application/x-tar", "archive"}, {"application/x-xz", "archive"},
    {"application/x-zip-compressed", "archive"}, {"application/zip", "archive"}, {"text/calendar", "calendar"},
    {"text/rtf", "document"}});

// Then words inside the type, in this order.
constexpr auto mimeTypeWords = std::to_array<Rule>({{"wordprocessingml", "document"}, {"opendocument.text", "document"},
    {"spreadsheetml", "spreadsheet"}, {"opendocument.spreadsheet", "spreadsheet"}, {"presentationml", "presentation"},
    {"opendocument.presentation", "presentation"}});

// Then the top-level type.
constexpr auto mediaTypeKinds
    = std::to_array<Rule>({{"image/", "image"}, {"audio/", "audio"}, {"video/", "video"}, {"text/", "document"}});

// Spelled out here so that trimming does not depend on the locale, as isspace() would.
constexpr std::string_view asciiWhitespace = " \t\r\n\v\f";

// Finds the rule whose key equals the given text exactly. The comparison is case-sensitive and the
// keys are lower case, so callers have to lower-case the text first. The search goes from front to
// back and relies on no order in the table. An empty text finds nothing, since no key is empty.
// The returned view refers to the table and not to the key passed in.
std::optional<std::string_view> lookUp(std::span<const Rule> rules, std::string_view key)
{
    const auto found = std::find_if(rules.begin(), rules.end(), [&](const Rule& rule) { return rule.key == key; });
    return found == rules.end() ? std::nullopt : std::optional(found->kind);
}

// After the last dot of the name's last path segment (trailing slashes aside); a name that only
// begins with a dot has none.
std::string extensionOf(std::string_view filename)
{
    // Slashes at the end are cut off before the last segment is looked for, or the segment would
    // be empty. "docs/Report.PDF/" becomes "docs/Report.PDF", its last segment is "Report.PDF",
    // and the extension is "pdf". A name of nothing but slashes is left as it is, and its last
    // segment is then empty, which gives no extension.
    const std::size_t end = filename.find_last_not_of('/');
    const std::string_view path = end == std::string_view::npos ? filename : filename.substr(0, end + 1);
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // The last dot counts, so "archive.tar.gz" gives "gz". In ".txt" the dot is at position 0 and
    // the result is empty, although txt is in the table. "report." has its dot at the end, so the
    // text after it is empty too, and substr accepts a start equal to the size.
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? std::string() : Ascii::lowercased(name.substr(dot + 1));
}

// The first piece between semicolons that is not empty, without surrounding white space, lower-cased.
std::string mediaTypeOf(std::string_view mimeType)
{
    std::string_view piece;
    // Skips empty pieces at the front. For ";text/HTML;x" the first round finds the semicolon at 0
    // and an empty piece, and the second starts at 1, ends at 10 and stops with "text/HTML". An
    // empty input runs one round and ends, because start is then 1 and the size 0.
    for (std::size_t start = 0; start <= mimeType.size() && piece.empty();) {
        // Without another semicolon find() returns npos, which min() turns into the size, so the
        // last piece runs to the end of the text and start moves past the size to end the loop.
        const std::size_t semicolon = std::min(mimeType.find(';', start), mimeType.size());
        piece = mimeType.substr(start, semicolon - start);
        start = semicolon + 1;
    }
    const std::size_t first = piece.find_first_not_of(asciiWhitespace);
    // A piece of white space alone is not empty, so it has already ended the loop above. The later
    // pieces are not tried, and " ;text/plain" gives no type at all.
    if (first == std::string_view::npos) {
        return {};
    }
    // The length counts both ends, hence the + 1. In " text/HTML " the first character kept is at
    // 1 and the last at 9, which makes 9 characters, "text/HTML", then lower-cased to fit the
    // keys.
    return Ascii::lowercased(piece.substr(first, piece.find_last_not_of(asciiWhitespace) - first + 1));
}

// Chooses the kind by the first test that succeeds, from the most specific to the most general:
// the extension, the whole media type, a word in the type, then its beginning. The extension comes
// first, so "scan.pdf" sent as "image/png" is stored as pdf. The result is a view of a table entry
// or of a literal, and stays valid after the local strings are gone.
std::string_view kindOf(std::string_view filename, std::string_view mimeType)
{
    const std::string extension = extensionOf(filename);
    if (const auto kind = lookUp(extensionKinds, extension)) {
        return *kind;
    }
    // The media type matters only for a name without an extension or with one that the table
    // lacks, such as "notes.xyz".
    const std::string type = mediaTypeOf(mimeType);
    // Whole types have to be tried before the beginnings below. "text/calendar" is found here as
    // calendar, while the "text/" rule would have made it a document.
    if (const auto kind = lookUp(mimeTypeKinds, type)) {
        return *kind;
    }
    // Covers the long office types without listing each one.
    // "application/vnd.oasis.opendocument.text" contains "opendocument.text" and becomes a
    // document, and variants of a type with further text after that word match as well.
    for (const Rule& rule : mimeTypeWords) {
        if (type.find(rule.key) != std::string::npos) {
            return rule.kind;
        }
    }
    // The slash is part of the key, so only the top-level type is compared. A name without an
    // extension sent as "text/csv" becomes a document here, although the extension csv would have
    // made it a spreadsheet.
    for (const Rule& rule : mediaTypeKinds) {
        if (type.starts_with(rule.key)) {
            return rule.kind;
        }
    }
    // Reached, for example, by a name without an extension sent as "application/octet-stream", and
    // when both name and type are empty. It is the same value as the default of the column kind.
    return "other";
}

}  // namespace v4

// Turns a script into a migration step. The scripts hold many statements each, so the step depends
// on execute() running the whole text and not just its first statement.
std::function<void(Connection&)> runSql(const char* sql)
{
    // The lambda keeps the pointer and not a copy of the text. That holds for the scripts above,
    // which are string literals and live as long as the program. The c_str() of a temporary string
    // would dangle, because a step runs later than it is made.
    return [sql](Connection& db) { db.execute(sql); };
}

}  // namespace

// The list is built on the first call, and C++ makes that safe when several threads call at once.
// Callers get a reference to the same constant list for the rest of the program. The v14 step and
// the triggers it leaves behind call cv_lower, which is not one of SQLite's built-in functions, so
// it must be registered on the connection that runs the step and on those that later insert
// attachments or change the copied message fields.
const std::vector<Migration>& migrations()
{
    // The order is part of the schema. v8 replaces two tables of v1, v12 drops the index that v10
    // made, and v14 drops three triggers of v11 to create them again around cv_lower. These DROP
    // statements have no IF EXISTS, so a step placed before the one it builds on would fail. v4
    // reads the attachment table as v1 left it, and v11 copies file names after v4 has decoded
    // them.
    static const std::vector<Migration> list{
        {"v1_initial", runSql(v1Initial)},
        {"v2_sync_indexes", runSql(v2SyncIndexes)},
        {"v3_html_body", runSql(v3HtmlBody)},
        {"v4_attachment_kind", v4AttachmentKind},
        {"v5_drafts", runSql(v5Drafts)},
        {"v6_contacts_templates", v6ContactsTemplates},
        {"v7_automation", runSql(v7Automation)},
        {"v8_followup_screener", runSql(v8FollowupScreener)},
        {"v9_flagged_index", runSql(v9FlaggedIndex)},
        {"v10_julian_day_index", runSql(v10JulianDayIndex)},
        {"v11_attachment_library", runSql(v11AttachmentLibrary)},
        {"v12_irregular_date_index", runSql(v12IrregularDateIndex)},
        {"v13_search_entry_length", v13SearchEntryLengths},
        {"v14_attachment_folded_text", runSql(v14AttachmentFoldedText)},
    };
    return list;
}

// Adds the column, works out a kind for each stored attachment in C++, and creates the indexes
// last. The rules are those of the v4 namespace, which need only the name and the media type, so
// the step reads no blob and depends on nothing outside the database.
void v4AttachmentKind(Connection& db)
{
    db.execute(v4AddKind);

    // Holds copies of the three columns that the second pass needs. The texts are strings of their
    // own, because the values of a row are gone once the statement steps on.
    struct Row {
        std::int64_t id;
        std::string filename;
        std::string mimeType;
    };
    // All rows are read before the first update, so that the table is not changed while a SELECT
    // on it is still running. The cost is that the names and types of all attachments are in
    // memory at once.
    std::vector<Row> rows;
    {
        // The inner block ends the life of this statement, and with it the read, before the
        // updates start.
        auto select = db.prepare("SELECT id, filename, mime_type FROM attachment");
        while (select.step()) {
            rows.push_back({select.columnInt64(0), select.columnText(1), select.columnText(2)});
        }
    }

    auto update = db.prepare("UPDATE attachment SET kind = ?, filename = ? WHERE id = ?");
    for (Row& row : rows) {
        // Names stored before decoding was added may still hold MIME encoded words.
        if (row.filename.find("=?") != std::string::npos) {
            row.filename = MIME::decodeEncodedWords(row.filename);
        }
        // The name is written back for every row, changed or not, which lets one statement serve
        // both cases. No trigger watches the file name yet at this step, as
        // attachment_library_moved comes with v11, so the update touches this table alone.
        update.bindAll(v4::kindOf(row.filename, row.mimeType), row.filename, row.id).run();
        // The statement has run to its end and must be reset before the next row's values can be
        // bound.
        update.reset();
    }

    // Last, because the index on kind would otherwise have to be changed with each update above.
    db.execute(v4Indexes);
}

// Four scripts that depend on each other in this order: the tables, the address rows taken from
// the messages, the usage counts taken from those rows, and the triggers that carry on from there.
// The two backfills follow the rules of the triggers, so a message gives the same rows whether it
// was stored before this step or after it. A change to one side alone would break that.
void v6ContactsTemplates(Connection& db)
{
    db.execute(v6Tables);
    db.execute(v6FillMessageAddress);
    // Needs the message_address rows of the line before. The user's own addresses, from account
    // and identity, are never counted as correspondents. A sender counts as received; a recipient
    // counts as sent only when the message came from an own address, so the other recipients of a
    // received message are left out. The name ranks by being non-empty before it ranks by date: a
    // newer message without a name and an older one with "Ann" give the name Ann, while last_date
    // is still that of the newer message.
    db.execute(v6FillAddressUsage);
    // From here on the insert of a message fires message_address_fill, and each row this adds
    // fires address_usage_fill, so one insert can lead to several usage updates. Had the triggers
    // been there during the backfill, the usage rows would already exist and the plain INSERT of
    // v6FillAddressUsage would break the primary key. Both triggers act on inserts alone: deleting
    // a message takes its message_address rows by cascade but leaves the counts as they are.
    db.execute(v6Triggers);
}

// Creates the table of token counts together with its delete trigger, then fills it for the search
// entries that already exist. From then on a deleted message has its count cleared by the trigger,
// without a call from the code that deletes it.
void v13SearchEntryLengths(Connection& db)
{
    // An id is split into a chunk, id >> 10, and a place within it, id & 1023, and each place
    // takes 2 bytes of the blob. For message 2050 the chunk is 2 and the place is 2: the delete
    // trigger keeps bytes 1 to 4, puts two zero bytes in place of 5 and 6, and goes on from byte
    // 7, as substr counts from 1. The cast is needed because joining with || gives text, while the
    // column holds a blob.
    db.execute(v13EntryLengthTable);
    // Comes second because it writes into the table just made. The counts it stores have to use
    // the same chunks and 2-byte places as the trigger, or a delete would clear the count of
    // another message.
    SearchIndex::recordEntryLengths(db, {});
}

}  // namespace corvane::Schema
