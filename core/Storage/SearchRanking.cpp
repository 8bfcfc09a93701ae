#include "Storage/SearchRanking.h"

#include "Database/Connection.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace corvane::SearchIndex {

namespace {

// The Julian day that the index message_julian_day holds for a date: the expression must stay
// the index's own for SQLite to read it from there.
constexpr const char* indexedJulianDay = "julianday(CASE WHEN date GLOB '[0-9]*' THEN date END)";

// bm25's k1: a phrase adds at most its idf times (k1 + 1) to a row's score, whatever its counts.
constexpr double k1 = 1.2;

double julianDay(std::chrono::system_clock::time_point time)
{
    constexpr double unixEpochJulianDay = 2440587.5;
    return std::chrono::duration<double, std::ratio<86400>>(time.time_since_epoch()).count() + unixEpochJulianDay;
}

double ageTerm(double today, double day)
{
    // About 0.21 after a day and 1.77 after a year; nothing for a date after now.
    return 0.3 * std::log(1 + std::max(0.0, today - day));
}

// The day before which a message's age term exceeds `term`, a little early for rounding.
double dayOfAgeTerm(double today, double term)
{
    return today - std::expm1(term / 0.3) - 1e-6;
}

struct Ranked {
    std::int64_t id;
    // None where the date is none to julianday(): SQL sorts such a rank first.
    std::optional<double> rank;
    std::optional<double> day;
};

// Ascending rank as SQL orders it, no rank first; equal ranks newest first, then by id.
bool before(const Ranked& left, const Ranked& right)
{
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
}

// The best `wanted` rows offered so far, the worst of them on top of the heap.
class BestRows {
public:
    explicit BestRows(std::size_t wanted)
        : wanted_(wanted)
    {
    }

    std::size_t wanted() const { return wanted_; }

    void offer(const Ranked& row)
    {
        if (rows_.size() < wanted_) {
            rows_.push_back(row);
            std::push_heap(rows_.begin(), rows_.end(), before);
        } else if (before(row, rows_.front())) {
            std::pop_heap(rows_.begin(), rows_.end(), before);
            rows_.back() = row;
            std::push_heap(rows_.begin(), rows_.end(), before);
        }
    }

    // Whether no row of rank `floor` or more can still enter.
    bool closedAbove(double floor) const
    {
        if (rows_.size() < wanted_) {
            return false;
        }
        const Ranked& worst = rows_.front();
        // Strictly: a row of equal rank could still come first by its date.
        return !worst.rank || floor > *worst.rank;
    }

    // The rank of the worst row kept, once `wanted` rows are.
    std::optional<double> worstRank() const
    {
        return rows_.size() < wanted_ ? std::nullopt : rows_.front().rank;
    }

    std::vector<std::int64_t> ids()
    {
        std::sort_heap(rows_.begin(), rows_.end(), before);
        std::vector<std::int64_t> ids;
        ids.reserve(rows_.size());
        for (const Ranked& row : rows_) {
            ids.push_back(row.id);
        }
        return ids;
    }

private:
    std::size_t wanted_;
    std::vector<Ranked> rows_;
};

bool isBarewordCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
        || static_cast<unsigned char>(c) >= 0x80;
}

// The number of phrases of an expression made only of quoted strings, each perhaps after
// "column :" and before "*", side by side or joined by AND; none for any other syntax, whose
// phrases a match need not all hold.
std::optional<int> conjunctionPhrases(std::string_view expression)
{
    int phrases = 0;
    std::size_t at = 0;
    const auto skipSpaces = [&] {
        while (at < expression.size() && expression[at] == ' ') {
            ++at;
        }
    };
    while (skipSpaces(), at < expression.size()) {
        if (expression[at] == '"') {
            for (++at;; ++at) {
                if (at >= expression.size()) {
                    return std::nullopt;
                }
                if (expression[at] == '"') {
                    if (at + 1 < expression.size() && expression[at + 1] == '"') {
                        ++at;
                        continue;
                    }
                    break;
                }
            }
            ++at;
            if (at < expression.size() && expression[at] == '*') {
                ++at;
            }
            ++phrases;
            continue;
        }
        const std::size_t start = at;
        while (at < expression.size() && isBarewordCharacter(expression[at])) {
            ++at;
        }
        if (at == start) {
            return std::nullopt;
        }
        if (expression.substr(start, at - start) == "AND") {
            continue;
        }
        // A column name, which must be followed by its colon and a quoted string.
        skipSpaces();
        if (at >= expression.size() || expression[at] != ':') {
            return std::nullopt;
        }
        ++at;
        skipSpaces();
        if (at >= expression.size() || expression[at] != '"') {
            return std::nullopt;
        }
    }
    return phrases;
}

// The lowest bm25 any match can have. Every match holds every phrase of a conjunction, so each
// phrase occurs in at least `matches` of the `entries` rows and its idf is at most the one of
// that count (bm25 takes idf ≤ 0 as 1e-6). The margin covers rounding in bm25's own sums.
double bm25Floor(int phrases, std::int64_t entries, std::int64_t matches)
{
    double idf = std::log((entries - matches + 0.5) / (matches + 0.5));
    if (idf <= 0.0) {
        idf = 1e-6;
    }
    const double best = phrases * idf * (k1 + 1.0);
    return -best * (1 + 1e-9) - 1e-9;
}

// A message of the walk, or one whose date the index does not hold.
struct Walked {
    std::int64_t id;
    std::optional<double> day;
};

// The first slice of the walk: this many messages, or sixteen times the limit.
constexpr std::size_t firstSlice = 8'192;
// Past the first slice, up to this many remaining matches, or an eighth of the messages not yet
// walked, have their dates read by id (a table lookup each) rather than along the rest of the walk.
constexpr std::size_t datesByIdUpTo = 4'096;

// One ranked match: the messages newest first, scored in slices into the best rows.
class RankedWalk {
public:
    RankedWalk(Connection& db, const std::string& expression, std::string_view conditions,
        const std::vector<DatabaseValue>& arguments, std::size_t wanted, double today)
        : db_(db)
        , expression_(expression)
        , arguments_(arguments)
        , today_(today)
        , best_(wanted)
        , score_(db.prepare("SELECT rowid, CASE WHEN rowid BETWEEN ?2 AND ?3 AND rowid IN "
                            "(SELECT value FROM json_each(?4)) THEN bm25(message_fts, 5.0, 3.0, 2.0, 1.0, 2.0) END "
                            "FROM message_fts WHERE message_fts MATCH ?1"))
        , walk_(db.prepare(std::string("SELECT id, ") + indexedJulianDay
              + " FROM message INDEXED BY message_julian_day WHERE " + indexedJulianDay + " IS NOT NULL ORDER BY "
              + indexedJulianDay + " DESC"))
    {
        if (!conditions.empty()) {
            admits_ = db.prepare("SELECT 1 FROM message m WHERE m.id = ?" + std::string(conditions));
        }
        more_ = walk_.step();
    }

    std::vector<std::int64_t> run()
    {
        // First the dates the index leaves out, which are few, and the newest messages, as
        // many as several pages need.
        std::vector<Walked> slice = unindexed();
        const std::size_t wanted = best_.wanted();
        take(slice, -std::numeric_limits<double>::infinity(),
            wanted > std::numeric_limits<std::size_t>::max() / 16 ? wanted : std::max(firstSlice, wanted * 16));
        score(slice);
        const std::optional<int> phrases = conjunctionPhrases(expression_);
        // A write in this transaction may have entries whose count is not stored yet.
        const std::optional<std::int64_t> entries = phrases && !db_.hasWritten() ? entryCount(db_) : std::nullopt;
        // Then, while a row not yet walked could still enter, every match down to the day whose
        // age term alone would close the distance between the floor and the worst row kept.
        while (more_ && !matches_.empty()) {
            double lowestDay = -std::numeric_limits<double>::infinity();
            if (entries) {
                // Every message not yet walked is no newer than the next one.
                const double floor = bm25Floor(*phrases, *entries, static_cast<std::int64_t>(matches_.size()));
                if (best_.closedAbove(floor + ageTerm(today_, walk_.columnDouble(1)))) {
                    break;
                }
                if (const std::optional<double> worst = best_.worstRank()) {
                    lowestDay = dayOfAgeTerm(today_, *worst - floor);
                }
            }
            slice.clear();
            if (std::isinf(lowestDay) && readsFewerById()) {
                slice = remainingById();
                more_ = false;
            } else if (!take(slice, lowestDay, std::numeric_limits<std::size_t>::max())) {
                // Rounding kept the walk open short of that day: walk to the end.
                take(slice, -std::numeric_limits<double>::infinity(), std::numeric_limits<std::size_t>::max());
            }
            score(slice);
        }
        return best_.ids();
    }

private:
    std::vector<Walked> unindexed()
    {
        std::vector<Walked> slice;
        Statement statement = db_.prepare(
            std::string("SELECT id, julianday(date) FROM message INDEXED BY message_julian_day WHERE ")
            + indexedJulianDay + " IS NULL");
        while (statement.step()) {
            slice.push_back({statement.columnInt64(0), statement.optionalDouble(1)});
        }
        return slice;
    }

    // Walks on, newest first, past at most `count` messages no older than `lowestDay`, keeping
    // only matches once they are known; whether it walked at all.
    bool take(std::vector<Walked>& slice, double lowestDay, std::size_t count)
    {
        bool walked = false;
        for (; more_ && count > 0 && walk_.columnDouble(1) >= lowestDay; more_ = walk_.step(), --count) {
            const std::int64_t id = walk_.columnInt64(0);
            if (!matchesKnown_ || isMatch(id)) {
                slice.push_back({id, walk_.columnDouble(1)});
            }
            walked = true;
        }
        return walked;
    }

    // Whether the remaining matches are fewer to read by id than the rest of the walk, whose
    // length the index's count gives closely enough.
    bool readsFewerById()
    {
        const std::size_t remaining = matches_.size() - matchesScored_;
        const auto entries = static_cast<std::size_t>(std::max<std::int64_t>(entryCount(db_).value_or(0), 0));
        return remaining <= datesByIdUpTo || remaining * 8 <= entries - std::min(entries, scored_.size());
    }

    bool isMatch(std::int64_t id) const { return std::binary_search(matches_.begin(), matches_.end(), id); }

    // The matches not scored yet, with their days read by id.
    std::vector<Walked> remainingById()
    {
        std::vector<Walked> slice;
        Statement day = db_.prepare(std::string("SELECT ") + indexedJulianDay + " FROM message WHERE id = ?");
        for (const std::int64_t id : matches_) {
            if (std::binary_search(scored_.begin(), scored_.end(), id)) {
                continue;
            }
            day.reset();
            day.bind(1, id);
            // Without a row no result; a date the index leaves out was in the first slice.
            if (day.step() && !day.isNull(0)) {
                slice.push_back({id, day.columnDouble(0)});
            }
        }
        return slice;
    }

    bool admitted(std::int64_t id)
    {
        if (!admits_) {
            return true;
        }
        admits_->reset();
        int index = 0;
        admits_->bind(++index, id);
        for (const DatabaseValue& argument : arguments_) {
            bindValue(*admits_, ++index, argument);
        }
        return admits_->step();
    }

    // Steps every match (the first time keeping their ids) and reckons bm25 for the slice only.
    void score(std::vector<Walked>& slice)
    {
        if (slice.empty()) {
            return;
        }
        const bool first = !matchesKnown_;
        std::sort(slice.begin(), slice.end(), [](const Walked& a, const Walked& b) { return a.id < b.id; });
        std::string ids = "[";
        for (const Walked& walked : slice) {
            ids += std::to_string(walked.id);
            ids += ',';
        }
        ids.back() = ']';
        score_.reset();
        score_.bindAll(expression_, slice.front().id, slice.back().id, ids);
        while (score_.step()) {
            const std::int64_t id = score_.columnInt64(0);
            if (first) {
                // In rowid order, ascending.
                matches_.push_back(id);
            }
            if (score_.isNull(1)) {
                continue;
            }
            const auto found = std::lower_bound(slice.begin(), slice.end(), id,
                [](const Walked& walked, std::int64_t key) { return walked.id < key; });
            ++matchesScored_;
            if (admitted(id)) {
                Ranked row{id, std::nullopt, found->day};
                if (row.day) {
                    row.rank = score_.columnDouble(1) + ageTerm(today_, *row.day);
                }
                best_.offer(row);
            }
        }
        matchesKnown_ = true;
        for (const Walked& walked : slice) {
            scored_.push_back(walked.id);
        }
        std::sort(scored_.begin(), scored_.end());
    }

    Connection& db_;
    const std::string& expression_;
    const std::vector<DatabaseValue>& arguments_;
    double today_;
    BestRows best_;
    Statement score_;
    Statement walk_;
    std::optional<Statement> admits_;
    bool more_ = false;
    bool matchesKnown_ = false;
    // Every match, ascending; and every message scored or walked past.
    std::vector<std::int64_t> matches_;
    std::vector<std::int64_t> scored_;
    std::size_t matchesScored_ = 0;
};

}  // namespace

std::vector<std::int64_t> rankedMatches(Connection& db, const std::string& expression, std::string_view conditions,
    const std::vector<DatabaseValue>& arguments, std::int64_t limit, std::chrono::system_clock::time_point now)
{
    if (limit < 1) {
        return {};
    }
    return RankedWalk(db, expression, conditions, arguments, static_cast<std::size_t>(limit), julianDay(now)).run();
}

std::optional<std::int64_t> entryCount(Connection& db)
{
    // FTS5 keeps its row count as the first varint of the averages record, the row of id 1.
    Statement statement = db.prepare("SELECT block FROM message_fts_data WHERE id = 1");
    if (!statement.step()) {
        return std::nullopt;
    }
    const std::string block = statement.columnBlob(0);
    std::uint64_t value = 0;
    for (std::size_t at = 0; at < block.size() && at < 9; ++at) {
        const auto byte = static_cast<unsigned char>(block[at]);
        if (at == 8) {
            return static_cast<std::int64_t>((value << 8) | byte);
        }
        value = (value << 7) | (byte & 0x7f);
        if ((byte & 0x80) == 0) {
            return static_cast<std::int64_t>(value);
        }
    }
    return std::nullopt;
}

}  // namespace corvane::SearchIndex
