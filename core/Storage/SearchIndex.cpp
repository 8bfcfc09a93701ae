#include "Storage/SearchIndex.h"

#include "Coding/StoredForms.h"
#include "Database/Connection.h"
#include "Storage/FTSQuery.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace corvane::SearchIndex {

namespace {

double julianDay(TimePoint time)
{
    constexpr double unixEpochJulianDay = 2440587.5;
    return std::chrono::duration<double, std::ratio<86400>>(time.time_since_epoch()).count() + unixEpochJulianDay;
}

}  // namespace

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
    exists.reserve(entries_.size());
    for (const Entry& entry : entries_) {
        bool found = true;
        if (entry.checkRow) {
            Statement& select = prepared(selectRow_, "SELECT 1 FROM message WHERE id = ?");
            select.bind(1, entry.messageId);
            found = select.step();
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

std::vector<std::int64_t> search(Connection& db, std::string_view text, std::int64_t limit, TimePoint now)
{
    const std::optional<std::string> expression = FTSQuery::make(text);
    if (!expression || limit < 1) {
        return {};
    }
    return rankedMatches(db, *expression, "", {}, limit, now);
}

std::vector<std::int64_t> rankedMatches(Connection& db, const std::string& expression, std::string_view conditions,
    const std::vector<DatabaseValue>& arguments, std::int64_t limit, TimePoint now)
{
    // In two steps, so that the ranking does not read one random page of message per match
    // through a join: the index alone gives every match's bm25, then the dates come either by
    // id, for a few matches or where conditions narrow them, or in one pass over the date index.
    std::vector<std::pair<std::int64_t, double>> matches;
    {
        Statement statement = db.prepare("SELECT rowid, bm25(message_fts, 5.0, 3.0, 2.0, 1.0, 2.0) FROM message_fts "
                                         "WHERE message_fts MATCH ?");
        statement.bind(1, expression);
        while (statement.step()) {
            matches.emplace_back(statement.columnInt64(0), statement.columnDouble(1));
        }
    }
    if (matches.empty() || limit < 1) {
        return {};
    }

    struct Ranked {
        std::int64_t id;
        // None where the date is none to julianday(): SQL sorts such a rank first.
        std::optional<double> rank;
        std::optional<double> day;
    };
    // Ascending rank as SQL orders it, no rank first; equal ranks newest first, then by id.
    const auto before = [](const Ranked& left, const Ranked& right) {
        if (left.rank.has_value() != right.rank.has_value()) {
            return !left.rank.has_value();
        }
        if (left.rank && *left.rank != *right.rank) {
            return *left.rank < *right.rank;
        }
        if (left.day != right.day) {
            return left.day > right.day;
        }
        return left.id > right.id;
    };
    // The best `limit` so far, the worst of them on top of the heap.
    const auto wanted = static_cast<std::size_t>(limit);
    std::vector<Ranked> best;
    best.reserve(std::min(wanted, matches.size()));
    const double today = julianDay(now);
    const auto keep = [&](std::int64_t id, double bm25, std::string_view date) {
        // bm25 is lower for better matches; the age term adds about 0.21 after a day and 1.77
        // after a year, and nothing for a date after now.
        Ranked candidate{id, std::nullopt, julianDayOfStored(db, date)};
        if (candidate.day) {
            candidate.rank = bm25 + 0.3 * std::log(1 + std::max(0.0, today - *candidate.day));
        }
        if (best.size() < wanted) {
            best.push_back(candidate);
            std::push_heap(best.begin(), best.end(), before);
        } else if (before(candidate, best.front())) {
            std::pop_heap(best.begin(), best.end(), before);
            best.back() = candidate;
            std::push_heap(best.begin(), best.end(), before);
        }
    };

    if (!conditions.empty() || matches.size() <= datesByIdUpTo) {
        Statement date = db.prepare("SELECT m.date FROM message m WHERE m.id = ?" + std::string(conditions));
        for (const auto& [id, bm25] : matches) {
            date.reset();
            int index = 0;
            date.bind(++index, id);
            for (const DatabaseValue& argument : arguments) {
                bindValue(date, ++index, argument);
            }
            // A match without its message row, or one the conditions leave out, is no result.
            if (date.step()) {
                keep(id, bm25, date.columnTextView(0));
            }
        }
    } else {
        std::sort(matches.begin(), matches.end());
        Statement dates = db.prepare("SELECT id, date FROM message INDEXED BY message_date");
        while (dates.step()) {
            const std::int64_t id = dates.columnInt64(0);
            const auto found = std::lower_bound(matches.begin(), matches.end(), id,
                [](const auto& match, std::int64_t key) { return match.first < key; });
            if (found != matches.end() && found->first == id) {
                keep(id, found->second, dates.columnTextView(1));
            }
        }
    }

    std::sort_heap(best.begin(), best.end(), before);
    std::vector<std::int64_t> ids;
    ids.reserve(best.size());
    for (const Ranked& ranked : best) {
        ids.push_back(ranked.id);
    }
    return ids;
}

std::optional<double> julianDayOfStored(Connection& db, std::string_view date)
{
    // The stored form "YYYY-MM-DD HH:MM:SS.fff", converted by SQLite's own steps (date.c) so
    // that the result equals julianday() to the bit; any other text goes to SQLite itself.
    const auto digits = [&](std::size_t from, std::size_t count, int& value) {
        value = 0;
        for (std::size_t position = from; position < from + count; ++position) {
            if (date[position] < '0' || date[position] > '9') {
                return false;
            }
            value = value * 10 + (date[position] - '0');
        }
        return true;
    };
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    const bool storedForm = date.size() >= 19 && digits(0, 4, year) && date[4] == '-' && digits(5, 2, month)
        && date[7] == '-' && digits(8, 2, day) && date[10] == ' ' && digits(11, 2, hour) && date[13] == ':'
        && digits(14, 2, minute) && date[16] == ':' && digits(17, 2, second) && month >= 1 && month <= 12 && day >= 1
        && day <= 31 && hour <= 24 && minute <= 59 && second <= 59;
    double fraction = 0.0;
    std::size_t position = 19;
    if (storedForm && position + 1 < date.size() && date[position] == '.' && date[position + 1] >= '0'
        && date[position + 1] <= '9') {
        double scale = 1.0;
        for (++position; position < date.size() && date[position] >= '0' && date[position] <= '9'; ++position) {
            fraction = fraction * 10.0 + (date[position] - '0');
            scale *= 10.0;
        }
        fraction /= scale;
        if (fraction > 0.999) {
            fraction = 0.999;
        }
    }
    if (!storedForm || position != date.size()) {
        Statement statement = db.prepare("SELECT julianday(?)");
        statement.bind(1, std::string(date));
        statement.step();
        return statement.optionalDouble(0);
    }
    int y = year;
    int m = month;
    if (m <= 2) {
        --y;
        m += 12;
    }
    const int a = (y + 4800) / 100;
    const int b = 38 - a + (a / 4);
    const int x1 = 36525 * (y + 4716) / 100;
    const int x2 = 306001 * (m + 1) / 10000;
    auto milliseconds = static_cast<std::int64_t>((x1 + x2 + day + b - 1524.5) * 86400000);
    const double seconds = second + fraction;
    milliseconds += hour * 3600000 + minute * 60000 + static_cast<std::int64_t>(seconds * 1000 + 0.5);
    return static_cast<double>(milliseconds) / 86400000.0;
}

}  // namespace corvane::SearchIndex
