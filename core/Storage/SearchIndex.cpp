#include "Storage/SearchIndex.h"

#include "Coding/StoredForms.h"
#include "Storage/Connection.h"
#include "Storage/FTSQuery.h"

#include <optional>
#include <string>

namespace corvane::SearchIndex {

namespace {

double julianDay(std::chrono::system_clock::time_point time)
{
    constexpr double unixEpochJulianDay = 2440587.5;
    return std::chrono::duration<double, std::ratio<86400>>(time.time_since_epoch()).count() + unixEpochJulianDay;
}

}  // namespace

void index(
    Connection& db, std::int64_t messageId, const SearchDocument& document, std::chrono::system_clock::time_point at)
{
    db.execute("DELETE FROM message_fts WHERE rowid = ?", messageId);
    db.execute("INSERT INTO message_fts (rowid, subject, from_text, to_text, body_text, attachment_names) "
               "SELECT ?1, ?2, ?3, ?4, ?5, ?6 WHERE EXISTS (SELECT 1 FROM message WHERE id = ?1)",
        messageId, document.subject, document.fromText, document.toText, document.bodyText, document.attachmentNames);
    db.execute("UPDATE message SET indexed_at = ? WHERE id = ?", StoredForms::formatDate(at), messageId);
}

void remove(Connection& db, std::int64_t messageId)
{
    db.execute("DELETE FROM message_fts WHERE rowid = ?", messageId);
    db.execute("UPDATE message SET indexed_at = NULL WHERE id = ?", messageId);
}

void rebuild(Connection& db)
{
    db.execute("DELETE FROM message_fts");
    db.execute("UPDATE message SET indexed_at = NULL");
}

std::vector<std::int64_t> pendingMessageIds(Connection& db, std::int64_t limit)
{
    std::vector<std::int64_t> ids;
    // SQLite reads a negative LIMIT as "no limit".
    if (limit < 1) {
        return ids;
    }
    auto statement = db.prepare("SELECT id FROM message WHERE indexed_at IS NULL ORDER BY id LIMIT ?");
    statement.bind(1, limit);
    while (statement.step()) {
        ids.push_back(statement.columnInt64(0));
    }
    return ids;
}

std::vector<std::int64_t> search(
    Connection& db, std::string_view text, std::int64_t limit, std::chrono::system_clock::time_point now)
{
    std::vector<std::int64_t> ids;
    const std::optional<std::string> expression = FTSQuery::make(text);
    if (!expression || limit < 1) {
        return ids;
    }
    // bm25 is lower for better matches; the age term adds about 0.21 after a day and 1.77 after a year.
    auto statement = db.prepare(
        "SELECT message_fts.rowid FROM message_fts JOIN message m ON m.id = message_fts.rowid "
        "WHERE message_fts MATCH ? "
        "ORDER BY bm25(message_fts, 5.0, 3.0, 2.0, 1.0, 2.0) + 0.3 * ln(1 + max(0, ? - julianday(m.date))) "
        "LIMIT ?");
    statement.bindAll(*expression, julianDay(now), limit);
    while (statement.step()) {
        ids.push_back(statement.columnInt64(0));
    }
    return ids;
}

}  // namespace corvane::SearchIndex
