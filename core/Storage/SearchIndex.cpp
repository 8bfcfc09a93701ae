/*
 * Keeps the full-text table message_fts, the packed counts in search_entry_length and
 * message.indexed_at in step. A Writer only collects entries in memory until flush, which checks
 * and stamps the message rows, replaces the entries and then records their counts. The free
 * functions write a single entry, remove one, empty everything or list what is pending, and a NULL
 * indexed_at is what links removal and rebuilding to the pending list. Searching turns the text
 * into an FTS5 expression and hands it to rankedMatches.
 */
#include "Storage/SearchIndex.h"

#include "Coding/StoredForms.h"
#include "Database/Connection.h"
#include "Storage/FTSQuery.h"
#include "Storage/SearchEntryLength.h"
#include "Storage/SearchRanking.h"

#include <span>
#include <utility>

namespace corvane::SearchIndex {

Writer::Writer(Connection& db, std::optional<TimePoint> at)
    : db_(db)
    , at_(at)
{
}

void Writer::add(std::int64_t messageId, SearchDocument document)
{
    entries_.push_back(Entry{messageId, std::move(document), true, true});
}

void Writer::addSaved(std::int64_t messageId, SearchDocument document, bool mayHaveEntry)
{
    entries_.push_back(Entry{messageId, std::move(document), false, mayHaveEntry});
}

Statement& Writer::prepared(std::optional<Statement>& statement, const char* sql)
{
    // Prepared on first use and kept in the Writer. The reset lets the statement be bound again,
    // but in SQLite it keeps the old bindings, so callers bind every parameter each time.
    if (!statement) {
        statement = db_.prepare(sql);
    }
    statement->reset();
    return *statement;
}

void Writer::flush()
{
    // The rows are checked and stamped first, then the entries written with plain single-row
    // statements only: an INSERT … SELECT would open a statement savepoint and with it flush
    // FTS5's pending terms for every entry.
    std::vector<bool> exists;
    // Runs parallel to entries_: the second loop looks up by position what the first one found.
    exists.reserve(entries_.size());
    for (const Entry& entry : entries_) {
        bool found = true;
        if (entry.checkRow) {
            Statement& select = prepared(selectRow_, "SELECT 1 FROM message WHERE id = ?");
            select.bind(1, entry.messageId);
            found = select.step();
            // Ends the read at once, so the SELECT does not stay open on its row during the writes
            // that follow.
            select.reset();
        }
        exists.push_back(found);
        if (found && at_) {
            prepared(stamp_, "UPDATE message SET indexed_at = ? WHERE id = ?")
                .bindAll(StoredForms::formatDate(*at_), entry.messageId)
                .run();
        }
    }
    for (std::size_t position = 0; position < entries_.size(); ++position) {
        const Entry& entry = entries_[position];
        // An entry under an id without a message goes all the same.
        if (entry.mayHaveEntry || !exists[position]) {
            prepared(deleteEntry_, "DELETE FROM message_fts WHERE rowid = ?").bind(1, entry.messageId).run();
        }
        if (!exists[position]) {
            continue;
        }
        const SearchDocument& document = entry.document;
        prepared(insertEntry_,
            "INSERT INTO message_fts (rowid, subject, from_text, to_text, body_text, attachment_names) "
            "VALUES (?, ?, ?, ?, ?, ?)")
            .bindAll(entry.messageId, document.subject, document.fromText, document.toText, document.bodyText,
                document.attachmentNames)
            .run();
    }
    std::vector<std::int64_t> ids;
    ids.reserve(entries_.size());
    for (const Entry& entry : entries_) {
        ids.push_back(entry.messageId);
    }
    // Comes after the deletes and inserts because the counts are taken from the entries as they
    // now stand; ids without a message are included, so their counts are cleared.
    recordEntryLengths(db_, ids);
    entries_.clear();
}

void index(Connection& db, std::int64_t messageId, const SearchDocument& document, TimePoint at)
{
    Writer writer(db, at);
    writer.add(messageId, document);
    writer.flush();
}

void writePending(Connection& db)
{
    db.execute("INSERT INTO message_fts (message_fts) VALUES ('flush')");
}

void remove(Connection& db, std::int64_t messageId)
{
    db.execute("DELETE FROM message_fts WHERE rowid = ?", messageId);
    // Needs the DELETE before it: the count is cleared because the entry is no longer found.
    recordEntryLengths(db, std::span(&messageId, 1));
    db.execute("UPDATE message SET indexed_at = NULL WHERE id = ?", messageId);
}

void rebuild(Connection& db)
{
    db.execute("DELETE FROM message_fts");
    // A count left here would be believed for a later entry with the same rowid, since only a 0 or
    // an absent row sends the reader to message_fts_docsize.
    db.execute("DELETE FROM search_entry_length");
    db.execute("UPDATE message SET indexed_at = NULL");
}

std::vector<std::int64_t> pendingMessageIds(Connection& db, std::int64_t limit)
{
    std::vector<std::int64_t> ids;
    // SQLite reads a negative LIMIT as "no limit".
    if (limit < 1) {
        return ids;
    }
    // Reading does not claim the ids: until they are stamped, another call returns the same ones.
    auto statement = db.prepare("SELECT id FROM message WHERE indexed_at IS NULL ORDER BY id LIMIT ?");
    statement.bind(1, limit);
    while (statement.step()) {
        ids.push_back(statement.columnInt64(0));
    }
    return ids;
}

std::vector<std::int64_t> search(Connection& db, std::string_view text, std::int64_t limit, TimePoint now)
{
    const std::optional<std::string> expression = FTSQuery::make(text);
    if (!expression || limit < 1) {
        return {};
    }
    return rankedMatches(db, *expression, "", {}, limit, now);
}

}  // namespace corvane::SearchIndex
