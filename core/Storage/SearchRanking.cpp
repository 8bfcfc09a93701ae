#include "Storage/SearchRanking.h"

#include "Database/Connection.h"
#include "Storage/SearchBm25.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace corvane::SearchIndex {

namespace {

// The Julian day that the index message_julian_day holds for a date: the expression must stay
// the index's own for SQLite to read it from there.
constexpr const char* indexedJulianDay = "julianday(CASE WHEN date GLOB '[0-9]*' THEN date END)";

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
    std::optional<double> worstRank() const { return rows_.size() < wanted_ ? std::nullopt : rows_.front().rank; }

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

// A message of the walk, or one whose date the index does not hold.
struct Walked {
    std::int64_t id;
    std::optional<double> day;
};

// The first slice of the walk: at least this many messages, and enough to hold twice the limit's
// matches if they were spread evenly; while fewer rows than the limit are found, each further
// slice is four times the one before. Every slice is one more statement over the index, which
// builds a prefix's whole doclist anew, so slices are few.
constexpr std::size_t firstSlice = 1'024;

std::size_t firstSliceFor(std::size_t wanted, const Bm25& bm25)
{
    const double evenly = 2.0 * static_cast<double>(wanted) * static_cast<double>(bm25.entries())
        / static_cast<double>(std::max<std::int64_t>(1, bm25.matchesAtMost()));
    return evenly >= static_cast<double>(std::numeric_limits<std::size_t>::max() / 4)
        ? std::numeric_limits<std::size_t>::max() / 4
        : std::max(firstSlice, static_cast<std::size_t>(evenly));
}

// Matches are scored all at once, each date then read by id (a table page each), when they are
// so few that the walk would pass many messages for each: at most the square root of sixteen
// times the entries.
bool fewMatches(const Bm25& bm25)
{
    const auto matches = static_cast<double>(bm25.matchesAtMost());
    return matches * matches <= 16.0 * static_cast<double>(bm25.entries());
}

// One ranked match: few matches scored at once, or the messages walked newest first and scored
// in slices into the best rows.
class RankedWalk {
public:
    RankedWalk(Connection& db, const Bm25& bm25, std::string_view conditions,
        const std::vector<DatabaseValue>& arguments, std::size_t wanted, double today)
        : db_(db)
        , bm25_(bm25)
        , conditions_(conditions)
        , arguments_(arguments)
        , today_(today)
        , floor_(bm25.floor())
        , best_(wanted)
    {
    }

    std::vector<std::int64_t> run()
    {
        if (fewMatches(bm25_)) {
            scoreAll();
        } else {
            walk();
        }
        return best_.ids();
    }

private:
    void scoreAll()
    {
        std::vector<std::pair<std::int64_t, double>> scores;
        bm25_.score(db_, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(), nullptr,
            [&](std::int64_t id, double score) { scores.emplace_back(id, score); });
        for (const auto& [id, score] : scores) {
            offerById(id, score);
        }
    }

    // Offers a match with the date of its message row; a match without one, or one the
    // conditions leave out, is no result.
    void offerById(std::int64_t id, double score)
    {
        if (!day_) {
            day_ = db_.prepare("SELECT julianday(m.date) FROM message m WHERE m.id = ?" + std::string(conditions_));
        }
        if (bindRow(*day_, id).step()) {
            offer(id, score, day_->optionalDouble(0));
        }
    }

    void walk()
    {
        walk_ = db_.prepare(std::string("SELECT id, ") + indexedJulianDay
            + " FROM message INDEXED BY message_julian_day WHERE " + indexedJulianDay + " IS NOT NULL ORDER BY "
            + indexedJulianDay + " DESC");
        more_ = walk_->step();
        // First the dates the index leaves out, which are few, then the newest messages.
        std::vector<Walked> slice = unindexed();
        score(slice);
        std::size_t count = firstSliceFor(best_.wanted(), bm25_);
        const std::optional<double> newest = more_ ? std::optional(walk_->columnDouble(1)) : std::nullopt;
        const std::size_t walked = walkDownTo(-std::numeric_limits<double>::infinity(), count);
        if (newest && longWalkAhead(*newest, walked)) {
            scoreEveryMatch();
            if (finishedAmongScores(*newest, walked)) {
                return;
            }
        }
        // Then, while a message not yet walked could still enter, every message down to the day
        // whose age term alone would close the distance between the floor and the worst row kept.
        while (more_) {
            // Every message not yet walked is no newer than the next one.
            if (best_.closedAbove(floor_ + ageTerm(today_, walk_->columnDouble(1)))) {
                break;
            }
            if (const std::optional<double> worst = best_.worstRank()) {
                if (walkDownTo(dayOfAgeTerm(today_, *worst - floor_), std::numeric_limits<std::size_t>::max()) == 0) {
                    // Rounding kept the walk open short of that day: walk to the end.
                    walkDownTo(-std::numeric_limits<double>::infinity(), std::numeric_limits<std::size_t>::max());
                }
            } else {
                count = count > std::numeric_limits<std::size_t>::max() / 4 ? count : count * 4;
                walkDownTo(-std::numeric_limits<double>::infinity(), count);
            }
        }
    }

    // The messages the walk would still pass, having passed `walked` from the day `newest`, at the
    // rate of the days walked so far: down to the day whose age term closes the distance between
    // the floor and the worst row kept. Unbounded while fewer rows than wanted are kept.
    double messagesAhead(double newest, std::size_t walked) const
    {
        const std::optional<double> worst = best_.worstRank();
        if (!more_) {
            return 0.0;
        }
        if (!worst) {
            return std::numeric_limits<double>::infinity();
        }
        const double reached = walk_->columnDouble(1);
        const double needed = dayOfAgeTerm(today_, *worst - floor_);
        if (reached <= needed) {
            return 0.0;
        }
        return static_cast<double>(walked) * (reached - needed) / std::max(newest - reached, 1.0 / 86'400);
    }

    // Whether the walk would pass many messages for each match before it could end: then every
    // match is scored at once, and the lowest score bounds the rest far closer than the floor.
    // Each message ahead costs a step of the walk, about a fifth of scoring a match, and the
    // matches among them are scored.
    bool longWalkAhead(double newest, std::size_t walked) const
    {
        const double matchRate = static_cast<double>(scored_) / static_cast<double>(std::max<std::size_t>(walked, 1));
        return messagesAhead(newest, walked) * (0.2 + matchRate) > static_cast<double>(bm25_.matchesAtMost());
    }

    // With every score known, the matches not yet walked that could still enter: their age term
    // is at least the next message's. Where they are few beside the messages left to walk, each
    // is offered with its date read by id, best score first, until the rest cannot enter; whether
    // it did so.
    bool finishedAmongScores(double newest, std::size_t walked)
    {
        if (!more_) {
            return true;
        }
        const double least = ageTerm(today_, walk_->columnDouble(1));
        std::sort(offered_.begin(), offered_.end());
        std::vector<std::pair<double, std::int64_t>> candidates;
        for (const auto& [id, score] : *everyScore_) {
            if (!best_.closedAbove(score + least) && !std::binary_search(offered_.begin(), offered_.end(), id)) {
                candidates.emplace_back(score, id);
            }
        }
        // A read by id costs a dozen steps of the walk when the database is in memory, and a page
        // read at random, about a hundred, when it is not.
        if (static_cast<double>(candidates.size()) * 100.0 > messagesAhead(newest, walked)) {
            return false;
        }
        std::sort(candidates.begin(), candidates.end());
        for (const auto& [score, id] : candidates) {
            if (best_.closedAbove(score + least)) {
                break;
            }
            offerById(id, score);
        }
        return true;
    }

    void scoreEveryMatch()
    {
        everyScore_.emplace();
        // Growing the vector in steps costs more than the scoring around it.
        everyScore_->reserve(static_cast<std::size_t>(std::min(bm25_.matchesAtMost(), bm25_.entries())));
        double lowest = std::numeric_limits<double>::infinity();
        bm25_.score(db_, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(), nullptr,
            [&](std::int64_t id, double score) {
                everyScore_->emplace_back(id, score);
                lowest = std::min(lowest, score);
            });
        // The margin covers rounding in the sum of a score and an age term.
        floor_ = std::max(floor_, lowest - 1e-9 * (1 + std::abs(lowest)));
    }

    // Walks on past at most `count` messages no older than `lowestDay`, scoring them as one
    // slice, or looking each up among every match's score once those are known; how many it
    // walked. Past four times the matches it scores every match at once, rather than gather and
    // sort a slice far larger than the matches.
    std::size_t walkDownTo(double lowestDay, std::size_t count)
    {
        std::size_t walked = 0;
        if (!everyScore_) {
            const auto matches = static_cast<std::size_t>(bm25_.matchesAtMost());
            const std::size_t most = matches > std::numeric_limits<std::size_t>::max() / 4 ? matches : matches * 4;
            std::vector<Walked> slice;
            slice.reserve(std::min({count, most, static_cast<std::size_t>(bm25_.entries())}));
            walked = take(slice, lowestDay, std::min(count, most));
            score(slice);
            if (count <= most || !more_ || walk_->columnDouble(1) < lowestDay) {
                return walked;
            }
            count -= most;
            scoreEveryMatch();
        }
        const auto& scores = *everyScore_;
        for (; more_ && count > 0 && walk_->columnDouble(1) >= lowestDay; more_ = walk_->step(), --count, ++walked) {
            const std::int64_t id = walk_->columnInt64(0);
            const auto found = std::lower_bound(scores.begin(), scores.end(), id,
                [](const auto& scored, std::int64_t key) { return scored.first < key; });
            if (found != scores.end() && found->first == id) {
                consider(id, found->second, walk_->columnDouble(1));
            }
        }
        return walked;
    }

    std::vector<Walked> unindexed()
    {
        std::vector<Walked> slice;
        Statement statement
            = db_.prepare(std::string("SELECT id, julianday(date) FROM message INDEXED BY message_julian_day WHERE ")
                + indexedJulianDay + " IS NULL");
        while (statement.step()) {
            slice.push_back({statement.columnInt64(0), statement.optionalDouble(1)});
        }
        return slice;
    }

    // Walks on, newest first, past at most `count` messages no older than `lowestDay`; how many.
    std::size_t take(std::vector<Walked>& slice, double lowestDay, std::size_t count)
    {
        std::size_t walked = 0;
        for (; more_ && count > 0 && walk_->columnDouble(1) >= lowestDay; more_ = walk_->step(), --count) {
            slice.push_back({walk_->columnInt64(0), walk_->columnDouble(1)});
            ++walked;
        }
        return walked;
    }

    // Scores the matches among the slice's messages.
    void score(std::vector<Walked>& slice)
    {
        if (slice.empty()) {
            return;
        }
        std::sort(slice.begin(), slice.end(), [](const Walked& a, const Walked& b) { return a.id < b.id; });
        ids_.clear();
        for (const Walked& walked : slice) {
            ids_.push_back(walked.id);
        }
        bm25_.score(db_, ids_.front(), ids_.back(), &ids_, [&](std::int64_t id, double score) {
            ++scored_;
            const auto found = std::lower_bound(ids_.begin(), ids_.end(), id);
            consider(id, score, slice[static_cast<std::size_t>(found - ids_.begin())].day);
        });
    }

    // Offers a match that the conditions admit.
    void consider(std::int64_t id, double score, std::optional<double> day)
    {
        offered_.push_back(id);
        if (!conditions_.empty()) {
            if (!admits_) {
                admits_ = db_.prepare("SELECT 1 FROM message m WHERE m.id = ?" + std::string(conditions_));
            }
            if (!bindRow(*admits_, id).step()) {
                return;
            }
        }
        offer(id, score, day);
    }

    // The statement reset and bound to a message id and the conditions' arguments.
    Statement& bindRow(Statement& statement, std::int64_t id)
    {
        statement.reset();
        int index = 0;
        statement.bind(++index, id);
        for (const DatabaseValue& argument : arguments_) {
            bindValue(statement, ++index, argument);
        }
        return statement;
    }

    void offer(std::int64_t id, double score, std::optional<double> day)
    {
        Ranked row{id, std::nullopt, day};
        if (day) {
            row.rank = score + ageTerm(today_, *day);
        }
        best_.offer(row);
    }

    Connection& db_;
    const Bm25& bm25_;
    std::string_view conditions_;
    const std::vector<DatabaseValue>& arguments_;
    double today_;
    // No match not yet offered ranks below this plus its age term.
    double floor_;
    BestRows best_;
    std::optional<Statement> walk_;
    std::optional<Statement> admits_;
    std::optional<Statement> day_;
    // The matches the walk has offered or the conditions left out.
    std::vector<std::int64_t> offered_;
    bool more_ = false;
    // Every match's score by ascending id, once a walk has gone far past the matches.
    std::optional<std::vector<std::pair<std::int64_t, double>>> everyScore_;
    // The matches scored in slices.
    std::size_t scored_ = 0;
    // The ids of the slice being scored, ascending.
    std::vector<std::int64_t> ids_;
};

}  // namespace

std::vector<std::int64_t> rankedMatches(Connection& db, const std::string& expression, std::string_view conditions,
    const std::vector<DatabaseValue>& arguments, std::int64_t limit, std::chrono::system_clock::time_point now)
{
    if (limit < 1) {
        return {};
    }
    const std::optional<Bm25> bm25 = Bm25::of(db, expression);
    if (!bm25) {
        return {};
    }
    return RankedWalk(db, *bm25, conditions, arguments, static_cast<std::size_t>(limit), julianDay(now)).run();
}

}  // namespace corvane::SearchIndex
