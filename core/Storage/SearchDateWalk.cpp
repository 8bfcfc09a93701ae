#include "Storage/SearchDateWalk.h"

#include "Database/Connection.h"
#include "Storage/SearchJulianDay.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace corvane::SearchIndex {

namespace {

// The condition of the index message_date_irregular: it must stay the index's own for SQLite to
// read the rows from there. A date that does not begin with a digit is never handed to
// strftime(), which would read "now" as the time of writing, which an index may not hold.
constexpr const char* irregularDate
    = "NOT coalesce(CASE WHEN date GLOB '[0-9]*' THEN date = strftime('%Y-%m-%d %H:%M:%f', date) END, 0)";

std::vector<NewestFirst::Message> irregularMessages(Connection& db)
{
    std::vector<NewestFirst::Message> messages;
    Statement statement
        = db.prepare(std::string("SELECT id, julianday(date) FROM message INDEXED BY message_date_irregular WHERE ")
            + irregularDate + " ORDER BY id");
    while (statement.step()) {
        messages.push_back({statement.columnInt64(0), statement.optionalDouble(1)});
    }
    return messages;
}

}  // namespace

NewestFirst::NewestFirst(Connection& db, ReadsAhead* ahead)
    : irregular_(irregularMessages(db))
    , walk_(db.prepare("SELECT id, date FROM message INDEXED BY message_date ORDER BY date DESC"))
    , ahead_(ahead)
{
    next();
}

void NewestFirst::next()
{
    while ((more_ = walk_.step())) {
        id_ = walk_.columnInt64(0);
        if (!std::ranges::binary_search(irregular_, id_, {}, &Message::id)) {
            read();
            return;
        }
    }
}

void NewestFirst::read()
{
    const std::optional<double> day = dates_.julianDay(walk_.columnTextView(1));
    if (!day) {
        // The index of irregular dates holds every date not of the stored form.
        throw std::logic_error("message " + std::to_string(id_) + " has a date of no known form");
    }
    day_ = *day;
    ahead_.passed(day_);
}

}  // namespace corvane::SearchIndex
