#pragma once

#include "Database/DatabaseValue.h"
#include "Storage/SearchDocument.h"
#include "Database/Statement.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class Connection;

// The full-text index of messages (message_fts, one entry per message with the message id as
// rowid) and message.indexed_at, the time its entry was last written (NULL: pending). Each
// operation runs on a connection the caller opened inside its own transaction (a write for
// index, remove, rebuild and the Writer), opens none itself and throws the DatabaseError of the
// first statement that fails. Entries are written only through the Writer, which also records
// their token counts in search_entry_length; deleting a message row removes its entry and count
// through schema triggers.
namespace SearchIndex {

using TimePoint = std::chrono::system_clock::time_point;

// Collects entries and writes them together when flushed, each statement prepared once. Flush
// last in the caller's write: a statement that opens a statement savepoint makes FTS5 flush its
// pending terms to disk, so entries written between other rows would be flushed one by one
// rather than once for the batch. Borrows the connection for its lifetime.
class Writer {
public:
    // Each written entry's message gets indexed_at `at`; nothing when the caller writes
    // indexed_at with the message rows itself.
    Writer(Connection& db, std::optional<TimePoint> at);

    // Replaces the message's entry; nothing is written for an id that names no message, so no
    // entry is left waiting for a later message to take that id.
    void add(std::int64_t messageId, SearchDocument document);
    // For a message row written in this transaction, which therefore exists: its old entry is
    // deleted only when it may have one (a row that was updated rather than inserted).
    void addSaved(std::int64_t messageId, SearchDocument document, bool mayHaveEntry);
    // Writes the collected entries in the order added and forgets them.
    void flush();

private:
    struct Entry {
        std::int64_t messageId;
        SearchDocument document;
        bool checkRow;
        bool mayHaveEntry;
    };

    Statement& prepared(std::optional<Statement>& statement, const char* sql);

    Connection& db_;
    std::optional<TimePoint> at_;
    std::vector<Entry> entries_;
    std::optional<Statement> selectRow_;
    std::optional<Statement> deleteEntry_;
    std::optional<Statement> insertEntry_;
    std::optional<Statement> stamp_;
};

// Writes the index's pending terms now rather than at the commit, where FTS5 otherwise does.
void writePending(Connection& db);
// Writes or replaces the message's entry and sets its indexed_at: one entry through the Writer.
void index(Connection& db, std::int64_t messageId, const SearchDocument& document, TimePoint at);
// Deletes the message's entry, if any, and makes it pending.
void remove(Connection& db, std::int64_t messageId);
// Empties the index and makes every message pending; writes no entry.
void rebuild(Connection& db);
// Pending message ids, ascending, at most limit (none for a limit below 1).
std::vector<std::int64_t> pendingMessageIds(Connection& db, std::int64_t limit);
// The ids of the messages that match the free text, best first, at most limit: bm25 with the
// weights subject 5, sender 3, recipients 2, body 1, attachment names 2, plus an age term that
// grows with the message's age in days at now (nothing for a date after now). Empty, without
// touching the database, when the text holds no word or limit is below 1.
std::vector<std::int64_t> search(Connection& db, std::string_view text, std::int64_t limit, TimePoint now);

}  // namespace SearchIndex

}  // namespace corvane
