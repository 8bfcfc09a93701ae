#pragma once

#include "Storage/SearchDocument.h"

#include <chrono>
#include <cstdint>
#include <string_view>
#include <vector>

namespace corvane {

class Connection;

// The full-text index of messages (message_fts, one entry per message with the message id as
// rowid) and message.indexed_at, the time its entry was last written (NULL: pending). Each
// operation runs on a connection the caller opened inside its own transaction (a write for
// index, remove and rebuild), opens none itself and throws the DatabaseError of the first
// statement that fails. Deleting a message row removes its entry through a schema trigger.
namespace SearchIndex {

// Writes or replaces the message's entry and sets its indexed_at. Writes nothing for an id that
// names no message, so no entry is left waiting for a later message to take that id.
void index(
    Connection& db, std::int64_t messageId, const SearchDocument& document, std::chrono::system_clock::time_point at);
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
std::vector<std::int64_t> search(
    Connection& db, std::string_view text, std::int64_t limit, std::chrono::system_clock::time_point now);

}  // namespace SearchIndex

}  // namespace corvane
