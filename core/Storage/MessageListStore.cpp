/*
 * Builds the SQL for each kind of message list and turns the result rows into summaries. The
 * statements that yield rows start with the same summary columns, so one reader, which finds
 * columns by name, decodes them all. messageSummaries clamps the limit and picks a statement by
 * kind; for folders and roles it first uses the stored link counters to choose between reading the
 * folder links and walking the date index. Folder and unified inbox rows then pass through
 * pinning, which puts returned snoozes and follow-ups on top. The list reads are static and use
 * the caller's connection; only bodyText needs the store.
 */
#include "Storage/MessageListStore.h"

#include "Coding/StoredForms.h"
#include "Platform/Unicode.h"
#include "Database/ColumnCoding.h"
#include "Database/Connection.h"
#include "Storage/Records.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <unordered_set>

namespace corvane {

namespace {

// The summary row shape: every list statement selects these first, m being message and a account.
constexpr std::string_view summaryColumns
    = "m.id, m.account_id, a.color, a.display_name AS account_name, a.email AS account_email, m.from_name, "
      "m.from_addr, m.subject, m.snippet, m.date, m.is_seen, m.is_flagged, m.has_attachments";

// The NULL test is needed because NULL <> 'pending' is itself NULL, which would drop each message
// without a screener state. The text names the alias m, so it fits only statements that call the
// message table m.
constexpr std::string_view notWaitingInScreener = "(m.screener_state IS NULL OR m.screener_state <> 'pending')";

// 7 days: 7 * 86,400 = 604,800 seconds.
constexpr std::chrono::seconds returnedFromSnoozeWindow{604'800};

// Where each column of the row shape sits in one statement's result, found once by name.
class SummaryColumns {
public:
    explicit SummaryColumns(const Statement& row)
    {
        const int count = row.columnCount();
        // -1 marks a column the statement does not have: value throws for it, optionalText returns
        // nothing.
        positions_.fill(-1);
        // Running from the last column to the first lets the leftmost win when a name occurs
        // twice: with id at positions 0 and 14, 14 is stored first and then overwritten by 0.
        // Extra columns selected after the summary ones therefore cannot take their place.
        for (int column = count - 1; column >= 0; --column) {
            const std::string name = row.columnName(column);
            for (std::size_t index = 0; index < names.size(); ++index) {
                if (name == names[index]) {
                    positions_[index] = column;
                }
            }
        }
    }

    MessageSummary read(const Statement& row) const
    {
        using namespace ColumnForms;
        MessageSummary summary;
        summary.id = readInteger(value(row, id), names[id]);
        summary.accountId = readInteger(value(row, accountId), names[accountId]);
        summary.accountColor = readText(value(row, color), names[color]);
        const auto accountName = optionalText(row, displayName);
        const auto accountEmail = optionalText(row, email);
        // An empty account name counts as missing. The email stands in for it, and an empty text
        // when that is NULL too, so these two columns may both be NULL without failing the row.
        summary.accountName = accountName && !accountName->empty() ? *accountName : accountEmail.value_or("");
        const auto fromName = optionalText(row, senderName);
        // The address is read only when there is no sender name to show, so a NULL from_addr fails
        // the row only in that case.
        summary.senderDisplay
            = fromName && !fromName->empty() ? *fromName : readText(value(row, senderAddress), names[senderAddress]);
        summary.subject = readText(value(row, subject), names[subject]);
        summary.snippet = readText(value(row, snippet), names[snippet]);
        summary.date = readDate(value(row, date), names[date]);
        summary.isSeen = readFlag(value(row, seen), names[seen]);
        summary.isFlagged = readFlag(value(row, flagged), names[flagged]);
        summary.hasAttachments = readFlag(value(row, attachments), names[attachments]);
        return summary;
    }

private:
    // The enumerators index both names and positions_, so their order must match that of names. A
    // new column needs an entry here and in names, and a larger size for both arrays.
    enum Column : std::size_t {
        id,
        accountId,
        color,
        displayName,
        email,
        senderName,
        senderAddress,
        subject,
        snippet,
        date,
        seen,
        flagged,
        attachments,
    };
    static constexpr std::array<const char*, 13> names = {
        "id",
        "account_id",
        "color",
        "account_name",
        "account_email",
        "from_name",
        "from_addr",
        "subject",
        "snippet",
        "date",
        "is_seen",
        "is_flagged",
        "has_attachments",
    };

    // For required columns. The exception's reason tells an absent column from a NULL one.
    DatabaseValue value(const Statement& row, Column column) const
    {
        const int position = positions_[column];
        if (position < 0) {
            throw RecordDecodingError(RecordDecodingError::Reason::missingColumn, names[column]);
        }
        DatabaseValue result = columnValue(row, position);
        if (std::holds_alternative<std::nullptr_t>(result)) {
            throw RecordDecodingError(RecordDecodingError::Reason::nullValue, names[column]);
        }
        return result;
    }

    // For columns that may be NULL. An absent column is treated the same way, which lets read fall
    // back to another one.
    std::optional<std::string> optionalText(const Statement& row, Column column) const
    {
        const int position = positions_[column];
        if (position < 0 || row.isNull(position)) {
            return std::nullopt;
        }
        return ColumnForms::readText(columnValue(row, position), names[column]);
    }

    std::array<int, 13> positions_{};
};

// Finds an extra column selected after the summary ones, such as snoozed_until. Callers look it up
// once, before their row loop, because each call compares names from the first column on.
int columnNamed(const Statement& row, std::string_view name)
{
    for (int column = 0; column < row.columnCount(); ++column) {
        if (row.columnName(column) == name) {
            return column;
        }
    }
    throw RecordDecodingError(RecordDecodingError::Reason::missingColumn, std::string(name));
}

// SQLite reads a negative LIMIT as no limit at all.
std::int64_t boundedLimit(std::int64_t limit)
{
    return std::max<std::int64_t>(limit, 0);
}

// The rest is appended directly after the last column name, so it must begin with whitespace
// before FROM, or with a comma when it adds columns.
std::string selectSummaries(std::string_view rest)
{
    std::string sql = "SELECT ";
    sql += summaryColumns;
    sql += rest;
    return sql;
}

std::vector<MessageSummary> readSummaries(Statement& statement)
{
    std::vector<MessageSummary> summaries;
    if (!statement.step()) {
        return summaries;
    }
    // Positions are worked out once and reused for each row. The statement already stands on its
    // first row here, so the loop reads before it steps; stepping first would lose that row.
    const SummaryColumns columns(statement);
    do {
        summaries.push_back(columns.read(statement));
    } while (statement.step());
    return summaries;
}

template <class... Arguments>
std::vector<MessageSummary> querySummaries(Connection& db, const std::string& sql, const Arguments&... arguments)
{
    Statement statement = db.prepare(sql);
    statement.bindAll(arguments...);
    return readSummaries(statement);
}

// Lists the soonest to wake first. INDEXED BY makes SQLite reject the statement rather than choose
// another plan, so message_snoozed must exist and stay usable for this WHERE clause. The limit is
// bound as given and must already be clamped.
std::vector<MessageSummary> snoozedSummaries(Connection& db, std::int64_t limit)
{
    Statement statement = db.prepare(selectSummaries(R"sql(, m.snoozed_until
        FROM message m INDEXED BY message_snoozed
        JOIN account a ON a.id = m.account_id
        WHERE m.snoozed_until IS NOT NULL
        ORDER BY m.snoozed_until ASC
        LIMIT ?)sql"));
    statement.bind(1, limit);
    std::vector<MessageSummary> summaries;
    if (!statement.step()) {
        return summaries;
    }
    const SummaryColumns columns(statement);
    const int snoozedUntil = columnNamed(statement, "snoozed_until");
    do {
        MessageSummary summary = columns.read(statement);
        summary.snoozedUntil = ColumnForms::readDate(columnValue(statement, snoozedUntil), "snoozed_until");
        summaries.push_back(std::move(summary));
    } while (statement.step());
    return summaries;
}

// How many folder links the selection covers and how many all folders hold, from the stored
// counters (an estimate: they are recounted with every write).
struct LinkCounts {
    std::int64_t selected = 0;
    std::int64_t all = 0;
};

// The condition is pasted into the SQL, may name mb and a, and must use ?1 for its one argument.
// An aggregate without GROUP BY yields exactly one row, so the step's result needs no test;
// COALESCE turns the NULL sum of no matching folders into 0.
LinkCounts linkCounts(Connection& db, std::string_view selectedCondition, const DatabaseValue& argument)
{
    Statement statement
        = db.prepare("SELECT COALESCE(SUM(mb.total_count) FILTER (WHERE " + std::string(selectedCondition)
            + "), 0), COALESCE(SUM(mb.total_count), 0) "
              "FROM mailbox mb JOIN account a ON a.id = mb.account_id");
    bindValue(statement, 1, argument);
    statement.step();
    return {statement.columnInt64(0), statement.columnInt64(1)};
}

// A list has no index on folder and date, so it is read one of two ways: the folder links with
// a lookup of each message's date and a sort (cost grows with the folder), or a walk down the
// date index that probes each message's links and stops when the page is full (cost grows with
// the share of mail outside the folder). A probe costs about a third of a lookup and sort.
bool walksDateIndex(const LinkCounts& counts, std::int64_t limit)
{
    // The products below are formed in double, where large counters cannot overflow as 64-bit
    // integers could.
    const double selected = static_cast<double>(counts.selected);
    // A walk reads about limit * all / selected entries at 0.3 of a lookup each, and is chosen
    // when that costs no more than selected lookups. With limit 100 and 100,000 links in all,
    // 2,000 selected links give 40,000,000 >= 30,000,000 and walk; 1,000 give 10,000,000 and read
    // the folder. A count of 0 never walks, since the walk would run through the whole index
    // without filling the page.
    return counts.selected > 0
        && 10 * selected * selected >= 3 * static_cast<double>(limit) * static_cast<double>(counts.all);
}

// The page's ids come from a narrow inner query (id, date and the account whose colour and name
// the row shows, as "owner"), so the sort never carries the wide columns.
std::string pageOfIds(std::string_view inner)
{
    // The inner query must yield id, date and owner. The outer ORDER BY is needed even when the
    // inner one sorts, because a join does not promise to keep its subquery's order.
    return selectSummaries(" FROM (" + std::string(inner) + R"sql() p
        JOIN message m ON m.id = p.id
        JOIN account a ON a.id = p.owner
        ORDER BY p.date DESC)sql");
}

// Up to this many held messages, the screener list reads each one's date; beyond, it walks the
// date index for the page, which reads about limit / (held share of all mail) entries.
constexpr std::size_t screenerDatesByIdUpTo = 2'000;

std::vector<MessageSummary> screenerSummaries(Connection& db, std::int64_t limit)
{
    // The screener index holds the ids of held messages only, not their dates or accounts.
    std::unordered_set<std::int64_t> held;
    {
        // This collects ids from all accounts. Inactive ones drop out later, through the join in
        // the short path or because only active accounts are walked.
        Statement pending
            = db.prepare("SELECT id FROM message INDEXED BY message_screener WHERE screener_state = 'pending'");
        while (pending.step()) {
            held.insert(pending.columnInt64(0));
        }
    }
    if (held.size() <= screenerDatesByIdUpTo) {
        return querySummaries(db, pageOfIds(R"sql(
            SELECT m.id, m.date, m.account_id AS owner
            FROM message m INDEXED BY message_screener
            JOIN account a ON a.id = m.account_id AND a.status = 'active'
            WHERE m.screener_state = 'pending'
            ORDER BY m.date DESC
            LIMIT ?)sql"),
            limit);
    }

    // Many held messages: walk each active account's messages newest first, merged by date, and
    // keep the held ones until the page is full, instead of reading every held message's row.
    struct Walk {
        Statement statement;
        // True while the statement stands on a row; its columns may be read only then.
        bool more = false;
    };
    std::vector<Walk> walks;
    {
        Statement accounts = db.prepare("SELECT id FROM account WHERE status = 'active'");
        while (accounts.step()) {
            // Each walk is put on its first row before it joins the merge, so the loop can compare
            // dates at once. An account without messages enters with more false and is passed
            // over.
            Statement walk = db.prepare("SELECT id, date FROM message INDEXED BY message_account_date "
                                        "WHERE account_id = ? ORDER BY date DESC");
            walk.bind(1, accounts.columnInt64(0));
            const bool more = walk.step();
            walks.push_back(Walk{std::move(walk), more});
        }
    }
    std::string ids = "[";
    std::int64_t found = 0;
    // Each round takes the newest of the walks' current rows and advances that walk alone: walks
    // holding dates 9, 5 and 8, 3 are visited as 9, 8, 5, 3. The loop ends when the page is full
    // or no walk has a row left. With a limit of 0 it does not run and the array stays empty.
    while (found < limit) {
        Walk* newest = nullptr;
        for (Walk& walk : walks) {
            // Stored dates are fixed-width text: the greater text is the later date.
            if (walk.more && (!newest || walk.statement.columnTextView(1) > newest->statement.columnTextView(1))) {
                newest = &walk;
            }
        }
        if (!newest) {
            break;
        }
        const std::int64_t id = newest->statement.columnInt64(0);
        if (held.contains(id)) {
            ids += (found == 0 ? "" : ",") + std::to_string(id);
            ++found;
        }
        // The walk advances whether or not the message was held, or the same row would be picked
        // again without end. The text views compared above belong to the current row, so none may
        // be kept past this step.
        newest->more = newest->statement.step();
    }
    ids += "]";
    // The ids travel as one JSON array parameter, so the SQL is the same for any number of them.
    // IN keeps no order; the outer query of pageOfIds sorts the page by date again.
    return querySummaries(db, pageOfIds(R"sql(
        SELECT m.id, m.date, m.account_id AS owner
        FROM message m
        WHERE m.id IN (SELECT value FROM json_each(?)))sql"),
        ids);
}

}  // namespace

MessageListStore::MessageListStore(MailStore store)
    : store_(std::move(store))
{
}

// Works out the column positions for this one row. Code that reads many rows of one statement
// builds SummaryColumns once instead.
MessageSummary MessageListStore::summary(const Statement& row)
{
    return SummaryColumns(row).read(row);
}

// The kinds differ in what they leave out. Folders and the unified inbox omit snoozed and held
// messages, the flagged list omits held ones, and the contact, drafts and sent lists filter
// neither. A folder or contact list does not test the account's status, while the unified,
// flagged, drafts, sent and screener lists take active accounts only.
std::vector<MessageSummary> MessageListStore::messageSummaries(
    Connection& db, const MailboxSelection& selection, std::int64_t limit, TimePoint now)
{
    using Kind = MailboxSelection::Kind;
    // Done before the switch, so each branch binds and compares a limit of at least 0.
    limit = boundedLimit(limit);
    const std::string notPending(notWaitingInScreener);

    switch (selection.kind()) {
    case Kind::attachments:
    case Kind::scheduled:
        // Both lists have reads of their own.
        return {};

    case Kind::mailbox:
    case Kind::favorite: {
        // mailboxId returns a value for both of these kinds, so the optional can be dereferenced.
        const std::int64_t mailboxId = *selection.mailboxId();
        std::vector<MessageSummary> rows;
        if (walksDateIndex(linkCounts(db, "mb.id = ?1", mailboxId), limit)) {
            // SQLite keeps the written table order for CROSS JOIN, so the date index stays the
            // outer loop: rows arrive newest first and LIMIT can end the walk early. With a plain
            // JOIN the planner could reorder the tables and lose that. d and m are the same
            // message; m is looked up only after the link probe has matched.
            rows = querySummaries(db, selectSummaries(R"sql(
                FROM message d INDEXED BY message_date
                CROSS JOIN message_mailbox mm ON mm.message_id = d.id AND mm.mailbox_id = ?
                CROSS JOIN message m ON m.id = d.id
                CROSS JOIN account a ON a.id = m.account_id
                WHERE m.snoozed_until IS NULL
                  AND )sql" + notPending + R"sql(
                ORDER BY d.date DESC
                LIMIT ?)sql"),
                mailboxId, limit);
        } else {
            rows = querySummaries(db, pageOfIds(R"sql(
                SELECT m.id, m.date, m.account_id AS owner
                FROM message_mailbox mm
                JOIN message m ON m.id = mm.message_id
                WHERE mm.mailbox_id = ?
                  AND m.snoozed_until IS NULL
                  AND )sql" + notPending + R"sql(
                ORDER BY m.date DESC
                LIMIT ?)sql"),
                mailboxId, limit);
        }
        // mailboxId fills the placeholder inside the join text. This runs before the follow-ups
        // are pinned, which is what places those above the returned snoozes.
        rows = pinningReturned(db, std::move(rows),
            "FROM message_mailbox mm JOIN message m ON m.id = mm.message_id "
            "JOIN account a ON a.id = m.account_id\nWHERE mm.mailbox_id = ?",
            {mailboxId}, limit, now);
        // The mailbox row is needed for its role and account. If there is none, the list is
        // returned without follow-ups.
        const auto mailbox = fetchByKey<Mailbox>(db, mailboxId);
        if (mailbox && mailbox->role == MailboxRole::inbox) {
            return pinningFollowUps(db, std::move(rows), mailbox->accountId, limit);
        }
        return rows;
    }

    case Kind::contact:
        // The IN test lists a message once even when the address occurs on it several times.
        // NOCASE ignores case for ASCII letters only.
        return querySummaries(db, selectSummaries(R"sql(
            FROM message m
            JOIN account a ON a.id = m.account_id
            WHERE m.id IN (SELECT message_id FROM message_address WHERE email = ? COLLATE NOCASE)
            ORDER BY m.date DESC
            LIMIT ?)sql"),
            *selection.contactAddress(), limit);

    case Kind::unifiedInbox: {
        // One row per inbox link: a message in two inboxes is listed twice.
        std::vector<MessageSummary> rows;
        if (walksDateIndex(linkCounts(db, "mb.role = ?1 AND a.status = 'active'", std::string("inbox")), limit)) {
            rows = querySummaries(db, selectSummaries(R"sql(
                FROM message d INDEXED BY message_date
                CROSS JOIN message_mailbox mm ON mm.message_id = d.id
                CROSS JOIN mailbox mb ON mb.id = mm.mailbox_id
                CROSS JOIN account a ON a.id = mb.account_id
                CROSS JOIN message m ON m.id = d.id
                WHERE mb.role = 'inbox'
                  AND a.status = 'active'
                  AND m.snoozed_until IS NULL
                  AND )sql" + notPending + R"sql(
                ORDER BY d.date DESC
                LIMIT ?)sql"),
                limit);
        } else {
            // The owner is the inbox's account rather than the one stored on the message. The walk
            // above joins account through mb too, so both ways show the same name and colour.
            rows = querySummaries(db, pageOfIds(R"sql(
                SELECT m.id, m.date, mb.account_id AS owner
                FROM mailbox mb
                JOIN account a ON a.id = mb.account_id AND a.status = 'active'
                JOIN message_mailbox mm ON mm.mailbox_id = mb.id
                JOIN message m ON m.id = mm.message_id
                WHERE mb.role = 'inbox'
                  AND m.snoozed_until IS NULL
                  AND )sql" + notPending + R"sql(
                ORDER BY m.date DESC
                LIMIT ?)sql"),
                limit);
        }
        rows = pinningReturned(db, std::move(rows),
            "FROM mailbox mb JOIN account a ON a.id = mb.account_id AND a.status = 'active' "
            "JOIN message_mailbox mm ON mm.mailbox_id = mb.id "
            "JOIN message m ON m.id = mm.message_id\nWHERE mb.role = 'inbox'",
            {}, limit, now);
        return pinningFollowUps(db, std::move(rows), std::nullopt, limit);
    }

    case Kind::snoozed:
        return snoozedSummaries(db, limit);

    case Kind::screener:
        return screenerSummaries(db, limit);

    case Kind::flagged:
        // No folder link is joined, so a flagged message in several folders is one row without
        // DISTINCT.
        return querySummaries(db, selectSummaries(R"sql(
            FROM message m INDEXED BY message_flagged
            JOIN account a ON a.id = m.account_id AND a.status = 'active'
            WHERE m.is_flagged = 1
              AND )sql" + notPending + R"sql(
            ORDER BY m.date DESC
            LIMIT ?)sql"),
            limit);

    case Kind::allDrafts:
    case Kind::allSent: {
        // A message in two folders of the role is one row.
        const std::string role = selection.kind() == Kind::allDrafts ? "drafts" : "sent";
        if (walksDateIndex(linkCounts(db, "mb.role = ?1 AND a.status = 'active'", role), limit)) {
            // DISTINCT takes effect before LIMIT, so a message met in two folders of one account
            // uses one place of the page: with limit 2 and links to messages 7, 7 and 5, the page
            // holds 7 and 5.
            return querySummaries(db, "SELECT DISTINCT " + std::string(summaryColumns) + R"sql(
                FROM message d INDEXED BY message_date
                CROSS JOIN message_mailbox mm ON mm.message_id = d.id
                CROSS JOIN mailbox mb ON mb.id = mm.mailbox_id
                CROSS JOIN account a ON a.id = mb.account_id
                CROSS JOIN message m ON m.id = d.id
                WHERE mb.role = ?
                  AND a.status = 'active'
                ORDER BY d.date DESC
                LIMIT ?)sql",
                role, limit);
        }
        return querySummaries(db, pageOfIds(R"sql(
            SELECT DISTINCT m.id, m.date, mb.account_id AS owner
            FROM mailbox mb
            JOIN account a ON a.id = mb.account_id AND a.status = 'active'
            JOIN message_mailbox mm ON mm.mailbox_id = mb.id
            JOIN message m ON m.id = mm.message_id
            WHERE mb.role = ?
            ORDER BY m.date DESC
            LIMIT ?)sql"),
            role, limit);
    }
    }
    // Each case above returns, so only a kind value without a case gets here.
    return {};
}

// The join text must call the message m and the account a, since the summary columns and the
// conditions below use those names. Its placeholders come first and take the arguments in order;
// the cut-off time takes the next one, so with one argument it is bound at 2, and with none at 1.
std::vector<MessageSummary> MessageListStore::pinningReturned(Connection& db, std::vector<MessageSummary> summaries,
    std::string_view join, const std::vector<DatabaseValue>& arguments, std::int64_t limit, TimePoint now)
{
    std::string sql = selectSummaries(" ");
    sql += join;
    // Only unread messages are pinned, so one that is read goes back to its place by date. A
    // message may have several snooze rows: IN does not multiply its row by them, and MAX ranks it
    // by its latest waking.
    sql += R"sql(
          AND m.snoozed_until IS NULL
          AND m.is_seen = 0
          AND (m.screener_state IS NULL OR m.screener_state <> 'pending')
          AND m.id IN (SELECT message_id FROM snooze WHERE woke_at IS NOT NULL AND woke_at > ?)
        ORDER BY (SELECT MAX(woke_at) FROM snooze s WHERE s.message_id = m.id) DESC
        LIMIT )sql";
    // The pin limit is written into the text, so placeholder numbers depend on the arguments
    // alone. The caller's limit plays no part until pinnedAbove cuts the joined list.
    sql += std::to_string(pinnedRowLimit);

    Statement statement = db.prepare(sql);
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        bindValue(statement, static_cast<int>(index) + 1, arguments[index]);
    }
    // The comparison is strict: a waking exactly 604,800 seconds before now is already too old.
    statement.bind(static_cast<int>(arguments.size()) + 1, StoredForms::formatDate(now - returnedFromSnoozeWindow));
    std::vector<MessageSummary> pinned = readSummaries(statement);
    if (pinned.empty()) {
        return summaries;
    }
    // Only the pinned copies carry the flag. pinnedAbove then drops the unflagged row with the
    // same id from the list below.
    for (MessageSummary& summary : pinned) {
        summary.returnedFromSnooze = true;
    }
    return pinnedAbove(std::move(pinned), std::move(summaries), limit);
}

// Rows are first collected in whatever order SQLite returns them, then laid out by a second pass
// over orderedIds. All ids are read before the cut, because ids without a row and further copies
// do not count towards the limit.
std::vector<MessageSummary> MessageListStore::summaries(
    Connection& db, const std::vector<std::int64_t>& orderedIds, std::int64_t limit)
{
    std::vector<MessageSummary> result;
    const auto wanted = static_cast<std::size_t>(boundedLimit(limit));
    if (orderedIds.empty() || wanted == 0) {
        return result;
    }

    struct Found {
        MessageSummary summary;
        // Empty when the message has no Message-ID header; such a message is never taken for a
        // copy of another.
        std::optional<std::string> key;
    };
    std::unordered_map<std::int64_t, Found> found;
    // One parameter per id; a long list is read in parts to stay well below SQLite's limit.
    constexpr std::size_t chunkSize = 500;
    for (std::size_t start = 0; start < orderedIds.size(); start += chunkSize) {
        // The last part may be shorter: 1,200 ids are read as 500, 500 and 200.
        const std::size_t count = std::min(chunkSize, orderedIds.size() - start);
        std::string placeholders;
        for (std::size_t index = 0; index < count; ++index) {
            placeholders += index == 0 ? "?" : ",?";
        }
        Statement statement = db.prepare(selectSummaries(", m.message_id_header FROM message m "
                                                         "JOIN account a ON a.id = m.account_id WHERE m.id IN ("
            + placeholders + ")"));
        for (std::size_t index = 0; index < count; ++index) {
            statement.bind(static_cast<int>(index) + 1, orderedIds[start + index]);
        }
        if (!statement.step()) {
            continue;
        }
        const SummaryColumns columns(statement);
        const int header = columnNamed(statement, "message_id_header");
        do {
            MessageSummary summary = columns.read(statement);
            std::optional<std::string> key;
            if (const auto messageId = statement.optionalText(header)) {
                // The separator keeps the two parts apart. Without it, account 1 with header 2x
                // and account 12 with header x would both give 12x.
                key = std::to_string(summary.accountId) + '\x01' + *messageId;
            }
            // Copied first, because summary is moved from in the call below and the order in which
            // arguments are evaluated is not fixed.
            const std::int64_t id = summary.id;
            found.insert_or_assign(id, Found{std::move(summary), std::move(key)});
        } while (statement.step());
    }

    // Of several copies of one message, the first in the caller's ranking stands for all.
    std::unordered_set<std::string> takenKeys;
    for (const std::int64_t id : orderedIds) {
        const auto row = found.find(id);
        if (row == found.end()) {
            continue;
        }
        // The insert fails when the key is already taken. With ids 4, 9, 6, where 4 and 6 share a
        // key, 4 and 9 are listed and 6 is skipped.
        if (row->second.key && !takenKeys.insert(*row->second.key).second) {
            continue;
        }
        result.push_back(row->second.summary);
        if (result.size() >= wanted) {
            break;
        }
    }
    return result;
}

std::vector<Attachment> MessageListStore::attachments(Connection& db, std::int64_t messageId)
{
    return fetchAll<Attachment>(db, "SELECT * FROM attachment WHERE message_id = ? ORDER BY id", messageId);
}

std::optional<std::string> MessageListStore::bodyText(const Message& message) const
{
    // A message without a blob reference and one whose blob the store does not hold both count as
    // having no body.
    if (!message.bodyBlob || !store_.blobs().contains(*message.bodyBlob)) {
        return std::nullopt;
    }
    const Bytes bytes = store_.blobs().get(*message.bodyBlob);
    // The round trip through scalar values repairs the text: invalid bytes are replaced on
    // decoding, so what is encoded again is valid UTF-8.
    return Unicode::utf8(Unicode::scalars(asStringView(bytes)));
}

}  // namespace corvane
