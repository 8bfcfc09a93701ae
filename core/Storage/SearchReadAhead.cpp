#include "Storage/SearchReadAhead.h"

#include "Database/Connection.h"
#include "Database/ReadsAhead.h"
#include "Storage/MessageListStore.h"

#include <algorithm>
#include <functional>

namespace corvane::SearchIndex {

namespace {

// Reads side by side; more would wait for readers the window's own reads use.
constexpr std::int64_t parts = 3;

// The messages the walk passes before their rate is taken, and those of one part of a window.
constexpr std::size_t firstWalked = 256;
constexpr std::size_t partOfWindow = 1'536;

// Calls `read` with the bounds [first, end) of each of the parts of `count` items, leaving out
// empty ones.
void inParts(std::int64_t count, const std::function<void(std::int64_t first, std::int64_t end)>& read)
{
    for (std::int64_t part = 0; part < parts; ++part) {
        if (const std::int64_t first = count * part / parts, end = count * (part + 1) / parts; first < end) {
            read(first, end);
        }
    }
}

// Steps through the rows of `statement` until they end or the read is to stop, for either token.
void stepThrough(Statement& statement, const std::stop_token& stop, const std::stop_token& alsoStop = {})
{
    while (!stop.stop_requested() && !alsoStop.stop_requested() && statement.step()) { }
}

}  // namespace

void readEntryLengthsAhead(ReadsAhead& ahead, Connection& db)
{
    Statement last = db.prepare("SELECT max(chunk) FROM search_entry_length");
    if (!last.step() || last.isNull(0)) {
        return;
    }
    inParts(last.columnInt64(0) + 1, [&](std::int64_t first, std::int64_t end) {
        ahead.start([first, end](Connection& reader, std::stop_token stop) {
            Statement rows = reader.prepare("SELECT chunk FROM search_entry_length WHERE chunk >= ? AND chunk < ?");
            rows.bindAll(first, end);
            stepThrough(rows, stop);
        });
    });
}

void readMessageRowsAhead(ReadsAhead& ahead, const std::vector<std::int64_t>& ids)
{
    std::vector<std::int64_t> ascending = ids;
    std::sort(ascending.begin(), ascending.end());
    inParts(static_cast<std::int64_t>(ascending.size()), [&](std::int64_t first, std::int64_t end) {
        std::vector<std::int64_t> group(ascending.begin() + first, ascending.begin() + end);
        ahead.start([group = std::move(group)](Connection& reader, std::stop_token) {
            MessageListStore::summaries(reader, group, static_cast<std::int64_t>(group.size()));
        });
    });
}

void DateWalkAhead::readWindow(double day)
{
    if (!newest_) {
        newest_ = day;
        readTo_ = firstWalked;
        nextWindow_ = firstWalked;
        return;
    }
    // Messages per day so far, as if at least a second apart.
    const double rate = static_cast<double>(passed_) / std::max(*newest_ - day, passed_ / 86'400.0);
    const auto dayAt = [&](std::size_t message) { return *newest_ - static_cast<double>(message) / rate; };
    for (std::int64_t part = 0; part < parts; ++part) {
        const double newer = dayAt(readTo_);
        readTo_ += partOfWindow;
        const double older = dayAt(readTo_);
        ahead_->start([newer, older, walkEnded = walkEnded_.get_token()](Connection& reader, std::stop_token stop) {
            Statement dates = reader.prepare("SELECT 1 FROM message INDEXED BY message_date "
                                             "WHERE date >= strftime('%Y-%m-%d %H:%M:%f', ?) "
                                             "AND date <= strftime('%Y-%m-%d %H:%M:%f', ?)");
            dates.bindAll(older, newer);
            stepThrough(dates, stop, walkEnded);
        });
    }
    // The next window starts once the walk is into this one's second part.
    nextWindow_ = readTo_ - (parts - 1) * partOfWindow;
}

}  // namespace corvane::SearchIndex
