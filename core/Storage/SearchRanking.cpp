#include "Storage/SearchRanking.h"

#include "Database/Connection.h"
#include "Database/ReadInParts.h"
#include "Storage/SearchBm25.h"
#include "Storage/SearchDateWalk.h"
#include "Storage/SearchEntryLength.h"
#include "Storage/SearchReadAhead.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>

namespace corvane::SearchIndex {

namespace {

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
    std::size_t kept() const { return rows_.size(); }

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
// matches if they were spread evenly; while fewer rows than the limit are found, further slices
// follow (see nextSlice). Every slice is one more statement over the index, which builds a
// prefix's whole doclist anew, so slices are few.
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

// The costs of the work around the walk, in steps of the walk: scoring a match of a slice,
// reading a match's bound alone, and looking up its length besides (a read of the lengths packed
// for 1,024 entries at a time shared among their matches).
constexpr double sliceScoreCost = 5.0;
constexpr double boundCost = 1.0;
constexpr double lengthCost = 1.0;

// Every match is scored in this many parts side by side, where they are at least so many.
constexpr std::int64_t scoringParts = 3;
constexpr std::int64_t matchesScoredInParts = 8'192;

// The share of the entries below which matches are sparse (see RankedWalk::walk).
constexpr double sparseMatches = 0.1;

// A margin above rounding in the sum of a score and an age term.
double margin(double value)
{
    return 1e-9 * (1 + std::abs(value));
}

// One ranked match: few matches scored at once, or the messages walked newest first and scored
// in slices into the best rows.
class RankedWalk {
public:
    RankedWalk(Connection& db, const Bm25& bm25, std::string_view conditions,
        const std::vector<DatabaseValue>& arguments, std::size_t wanted, double today, ReadsAhead* ahead,
        DatabasePool* readers)
        : db_(db)
        , ahead_(ahead)
        , readers_(readers)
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
    // Once, before every match is scored: where there are twice as many matches as packed rows
    // of lengths, few rows hold none.
    void readLengthsAhead()
    {
        if (ahead_ && !lengthsReadAhead_ && bm25_.matchesAtMost() >= 2 * (bm25_.entries() >> lengthRowShift)) {
            lengthsReadAhead_ = true;
            readEntryLengthsAhead(*ahead_, db_);
        }
    }

    void scoreAll()
    {
        readLengthsAhead();
        std::vector<std::pair<std::int64_t, double>> scores;
        bm25_.score(db_, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(), nullptr,
            [&](std::int64_t id, double score, double) { scores.emplace_back(id, score); });
        if (ahead_) {
            std::vector<std::int64_t> ids;
            ids.reserve(scores.size());
            for (const auto& [id, score] : scores) {
                ids.push_back(id);
            }
            readMessageRowsAhead(*ahead_, ids);
        }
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
        walk_.emplace(db_, ahead_);
        // Where matches are sparse, the walk mostly goes on to score every one: their lengths
        // are then read while it walks.
        if (static_cast<double>(bm25_.matchesAtMost()) <= sparseMatches * static_cast<double>(bm25_.entries())) {
            readLengthsAhead();
        }
        // First the dates of other forms, which are few, then the newest messages.
        std::vector<Walked> slice;
        for (const NewestFirst::Message& message : walk_->irregular()) {
            slice.push_back({message.id, message.day});
            noteWalked(message.id);
        }
        score(slice);
        std::size_t count = firstSliceFor(best_.wanted(), bm25_);
        // The day of the newest message of the stored form, or today when there is none.
        const double newest = walk_->more() ? walk_->day() : today_;
        // The first slice's bounds stand for those of every match.
        sample_.emplace();
        std::size_t walked = walkDownTo(-std::numeric_limits<double>::infinity(), count);
        // Until the rows wanted are kept, nothing bounds the walk, so it takes further slices,
        // each sized at the rate of rows kept so far.
        while (best_.kept() < best_.wanted() && walk_->more()) {
            count = nextSlice(walked, count);
            walked += walkDownTo(-std::numeric_limits<double>::infinity(), count);
        }
        std::vector<double> bounds = std::move(*sample_);
        sample_.reset();
        if (const ScoringOfEveryMatch scoring = cheapestScoringOfEveryMatch(newest, walked, bounds);
            longWalkAhead(newest, walked, scoring.cost)) {
            if (scoring.day < walk_->day()) {
                walked += walkDownTo(scoring.day, std::numeric_limits<std::size_t>::max());
            }
            if (!everyScore_) {
                scoreEveryMatch();
            }
            if (finishedAmongScores(newest, walked)) {
                return;
            }
        }
        // Then, while a message not yet walked could still enter, every message down to the day
        // whose age term alone would close the distance between the floor and the worst row kept.
        while (walk_->more()) {
            // Every message not yet walked is no newer than the next one.
            if (best_.closedAbove(floor_ + ageTerm(today_, walk_->day()))) {
                break;
            }
            // Every row wanted is kept (the walk took slices until then), and the worst has a rank,
            // or the check above would have closed the walk.
            const double worst = *best_.worstRank();
            // With every score known, the walk goes on in steps no shorter than those scores, and
            // between them the few matches left that could still enter may be read by id instead.
            if (everyScore_ && finishedAmongScores(newest, walked)) {
                return;
            }
            const std::size_t step
                = everyScore_ ? std::max(firstSlice, everyScore_->size()) : std::numeric_limits<std::size_t>::max();
            const std::size_t moved = walkDownTo(dayOfAgeTerm(today_, worst - floor_), step);
            if (moved == 0) {
                // Rounding kept the walk open short of that day: walk to the end.
                walkDownTo(-std::numeric_limits<double>::infinity(), std::numeric_limits<std::size_t>::max());
            }
            walked += moved;
        }
    }

    // A slice that would hold twice the rows still wanted at the rate of rows kept for each
    // message walked so far; four times the last one while none are kept.
    std::size_t nextSlice(std::size_t walked, std::size_t last) const
    {
        const std::size_t most = std::numeric_limits<std::size_t>::max() / 4;
        if (best_.kept() == 0) {
            return last > most ? last : last * 4;
        }
        const double needed = 2.0 * static_cast<double>(best_.wanted() - best_.kept()) * static_cast<double>(walked)
            / static_cast<double>(best_.kept());
        return needed >= static_cast<double>(most) ? most : std::max(firstSlice, static_cast<std::size_t>(needed));
    }

    // The messages the walk would still pass, having passed `walked` from the day `newest`, at the
    // rate of the days walked so far: down to the day whose age term closes the distance between
    // the floor and the worst row kept. Unbounded while fewer rows than wanted are kept.
    double messagesAhead(double newest, std::size_t walked) const
    {
        const std::optional<double> worst = best_.worstRank();
        if (!walk_->more()) {
            return 0.0;
        }
        if (!worst) {
            return std::numeric_limits<double>::infinity();
        }
        const double needed = dayOfAgeTerm(today_, *worst - floor_);
        return messagesDownTo(newest, walked, needed);
    }

    // The messages from the next one down to `day`, at the rate of the days walked so far.
    double messagesDownTo(double newest, std::size_t walked, double day) const
    {
        const double reached = walk_->day();
        if (reached <= day) {
            return 0.0;
        }
        return static_cast<double>(walked) * (reached - day) / std::max(newest - reached, 1.0 / 86'400);
    }

    // The matches scored in slices for each message walked so far.
    double matchRate(std::size_t walked) const
    {
        return static_cast<double>(scored_) / static_cast<double>(std::max<std::size_t>(walked, 1));
    }

    // Whether the walk would pass many messages for each match before it could end, at a step for
    // each message and a score for each match among them, so that scoring every match at `cost`
    // pays: then the lowest score bounds the rest far closer than the floor.
    bool longWalkAhead(double newest, std::size_t walked, double cost) const
    {
        return messagesAhead(newest, walked) * (1 + matchRate(walked) * sliceScoreCost) > cost;
    }

    // When and at what cost every match is scored, in steps of the walk.
    struct ScoringOfEveryMatch {
        double day;
        double cost;
    };

    // Scoring every match looks up the length only of those whose bound could still enter, which
    // walking on first makes fewer, at a step for each message and a score for each match it
    // passes; the bounds of the matches walked so far stand for those of the rest. The day down
    // to which to walk on first, the day reached where that does not pay.
    ScoringOfEveryMatch cheapestScoringOfEveryMatch(
        double newest, std::size_t walked, std::vector<double>& bounds) const
    {
        const double matchesLeft
            = std::max(0.0, static_cast<double>(bm25_.matchesAtMost()) - static_cast<double>(scored_));
        const std::optional<double> worst = best_.worstRank();
        if (!walk_->more() || !worst || bounds.empty()) {
            return {walk_->more() ? walk_->day() : today_, matchesLeft * (boundCost + lengthCost)};
        }
        std::sort(bounds.begin(), bounds.end());
        const double rate = matchRate(walked);
        const double messagesLeft = std::max(0.0, static_cast<double>(bm25_.entries()) - static_cast<double>(walked));
        const auto cost = [&](double day) {
            const double messages = std::min(messagesLeft, messagesDownTo(newest, walked, day));
            const double couldEnter
                = static_cast<double>(
                      std::upper_bound(bounds.begin(), bounds.end(), *worst - ageTerm(today_, day)) - bounds.begin())
                / static_cast<double>(bounds.size());
            const double rest = std::max(0.0, matchesLeft - rate * messages);
            return messages * (1 + rate * sliceScoreCost) + rest * (boundCost + couldEnter * lengthCost);
        };
        ScoringOfEveryMatch cheapest{walk_->day(), cost(walk_->day())};
        for (const double bound : bounds) {
            // Past this day, a match of this bound can no longer enter.
            const double day = dayOfAgeTerm(today_, *worst - bound);
            if (day < walk_->day()) {
                if (const double walkedOn = cost(day); walkedOn < cheapest.cost) {
                    cheapest = {day, walkedOn};
                }
            }
        }
        return cheapest;
    }

    // With every score known, the matches not yet walked that could still enter: their age term
    // is at least the next message's. Where they are few beside the messages left to walk, each
    // is offered with its date read by id, best score first, until the rest cannot enter; whether
    // it did so.
    bool finishedAmongScores(double newest, std::size_t walked)
    {
        if (!walk_->more()) {
            return true;
        }
        const double least = ageTerm(today_, walk_->day());
        std::vector<std::size_t> candidates;
        for (const std::size_t index : byScore_) {
            const auto& [id, score] = (*everyScore_)[index];
            if (best_.closedAbove(score + least)) {
                break;
            }
            if (!taken_[index]) {
                candidates.push_back(index);
            }
        }
        // A read by id costs a dozen steps of the walk when the database is in memory, and a page
        // read at random, about a hundred, when it is not.
        if (static_cast<double>(candidates.size()) * 100.0 > messagesAhead(newest, walked)) {
            return false;
        }
        for (const std::size_t index : candidates) {
            const auto& [id, score] = (*everyScore_)[index];
            if (best_.closedAbove(score + least)) {
                break;
            }
            taken_[index] = true;
            offerById(id, score);
        }
        return true;
    }

    // Every match's score, but for those that cannot enter: a match not yet walked has an age
    // term of at least the next message's, so one whose bound is above the worst row kept less
    // that term is left out without its length being read.
    void scoreEveryMatch()
    {
        double most = std::numeric_limits<double>::infinity();
        if (const std::optional<double> worst = best_.worstRank(); worst && walk_->more()) {
            const double term = ageTerm(today_, walk_->day());
            most = *worst - term + margin(*worst) + margin(term);
        }
        readLengthsAhead();
        everyScore_.emplace();
        // Growing the vector in steps costs more than the scoring around it.
        everyScore_->reserve(static_cast<std::size_t>(std::min(bm25_.matchesAtMost(), bm25_.entries())));
        const std::vector<IdRange> ranges = scoringRanges(lastUnwalked());
        std::vector<std::vector<std::pair<std::int64_t, double>>> found(ranges.size());
        std::vector<std::function<void(Connection&)>> parts;
        for (std::size_t part = 0; part < ranges.size(); ++part) {
            parts.emplace_back([&, part](Connection& db) {
                bm25_.scoreUpTo(db, ranges[part].first, ranges[part].last, most, [&](std::int64_t id, double value) {
                    // A value above `most` is a bound, no larger than the score.
                    if (value <= most) {
                        found[part].emplace_back(id, value);
                    }
                });
            });
        }
        readInParts(readers_, db_, parts);
        // The matches left out cannot enter, so the lowest score kept bounds every match that can.
        double lowest = std::numeric_limits<double>::infinity();
        for (const auto& scores : found) {
            for (const auto& [id, value] : scores) {
                everyScore_->emplace_back(id, value);
                lowest = std::min(lowest, value);
            }
        }
        floor_ = std::max(floor_, lowest - margin(lowest));
        std::sort(offered_.begin(), offered_.end());
        taken_.assign(everyScore_->size(), false);
        byScore_.resize(everyScore_->size());
        for (std::size_t index = 0; index < everyScore_->size(); ++index) {
            taken_[index] = std::binary_search(offered_.begin(), offered_.end(), (*everyScore_)[index].first);
            byScore_[index] = index;
        }
        std::sort(byScore_.begin(), byScore_.end(),
            [&](std::size_t a, std::size_t b) { return (*everyScore_)[a].second < (*everyScore_)[b].second; });
    }

    // The ranges of ids up to `last` in which every match is scored: with readers to spare and
    // many matches, the ids of the index in equal parts, scored side by side.
    std::vector<IdRange> scoringRanges(std::int64_t last)
    {
        if (!readers_ || bm25_.matchesAtMost() < matchesScoredInParts) {
            return idRangesInParts(0, 0, last, 1);
        }
        // Two seeks: one statement of both min() and max() would read every row.
        Statement extent = db_.prepare(
            "SELECT (SELECT min(id) FROM message_fts_docsize), (SELECT max(id) FROM message_fts_docsize)");
        if (!extent.step() || extent.isNull(0)) {
            return idRangesInParts(0, 0, last, 1);
        }
        return idRangesInParts(extent.columnInt64(0), extent.columnInt64(1), last, scoringParts);
    }

    // The highest id of a message not yet walked, as far as it is known cheaply: where the ids
    // walked are every id from the lowest of them to the highest of all, as when ids follow the
    // dates, the matches among them are all offered.
    std::int64_t lastUnwalked()
    {
        if (walkedIds_ == 0 || walkedLowest_ == std::numeric_limits<std::int64_t>::min()
            || static_cast<std::uint64_t>(walkedHighest_) - static_cast<std::uint64_t>(walkedLowest_) + 1
                != walkedIds_) {
            return std::numeric_limits<std::int64_t>::max();
        }
        Statement highest = db_.prepare("SELECT max(id) FROM message");
        if (!highest.step() || highest.isNull(0) || highest.columnInt64(0) != walkedHighest_) {
            return std::numeric_limits<std::int64_t>::max();
        }
        return walkedLowest_ - 1;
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
            if (count <= most || !walk_->more() || walk_->day() < lowestDay) {
                return walked;
            }
            count -= most;
            scoreEveryMatch();
        }
        const auto& scores = *everyScore_;
        for (; walk_->more() && count > 0 && walk_->day() >= lowestDay; walk_->next(), --count, ++walked) {
            const std::int64_t id = walk_->id();
            const auto found = std::lower_bound(scores.begin(), scores.end(), id,
                [](const auto& scored, std::int64_t key) { return scored.first < key; });
            if (found != scores.end() && found->first == id) {
                const auto index = static_cast<std::size_t>(found - scores.begin());
                if (!taken_[index]) {
                    taken_[index] = true;
                    consider(id, found->second, walk_->day());
                }
            }
        }
        return walked;
    }

    // Walks on, newest first, past at most `count` messages no older than `lowestDay`; how many.
    std::size_t take(std::vector<Walked>& slice, double lowestDay, std::size_t count)
    {
        std::size_t walked = 0;
        for (; walk_->more() && count > 0 && walk_->day() >= lowestDay; walk_->next(), --count) {
            slice.push_back({walk_->id(), walk_->day()});
            noteWalked(walk_->id());
            ++walked;
        }
        return walked;
    }

    void noteWalked(std::int64_t id)
    {
        walkedLowest_ = std::min(walkedLowest_, id);
        walkedHighest_ = std::max(walkedHighest_, id);
        ++walkedIds_;
    }

    // Scores the matches among the slice's messages.
    void score(std::vector<Walked>& slice)
    {
        if (slice.empty()) {
            return;
        }
        // Newest first is mostly by descending id.
        std::reverse(slice.begin(), slice.end());
        const auto byId = [](const Walked& a, const Walked& b) { return a.id < b.id; };
        if (!std::is_sorted(slice.begin(), slice.end(), byId)) {
            std::sort(slice.begin(), slice.end(), byId);
        }
        ids_.clear();
        for (const Walked& walked : slice) {
            ids_.push_back(walked.id);
        }
        bm25_.score(db_, ids_.front(), ids_.back(), &ids_, [&](std::int64_t id, double score, double bound) {
            if (sample_) {
                sample_->push_back(bound);
            }
            ++scored_;
            const auto at = std::lower_bound(ids_.begin(), ids_.end(), id);
            consider(id, score, slice[static_cast<std::size_t>(at - ids_.begin())].day);
        });
    }

    // Offers a match that the conditions admit.
    void consider(std::int64_t id, double score, std::optional<double> day)
    {
        if (!everyScore_) {
            offered_.push_back(id);
        }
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
    ReadsAhead* ahead_;
    DatabasePool* readers_;
    const Bm25& bm25_;
    std::string_view conditions_;
    const std::vector<DatabaseValue>& arguments_;
    double today_;
    // No match not yet offered ranks below this plus its age term.
    double floor_;
    BestRows best_;
    bool lengthsReadAhead_ = false;
    std::optional<NewestFirst> walk_;
    std::optional<Statement> admits_;
    std::optional<Statement> day_;
    // The matches the slices offered or the conditions left out, until every score is known.
    std::vector<std::int64_t> offered_;
    // The bounds of the matches scored while it is engaged.
    std::optional<std::vector<double>> sample_;
    // Every match's score by ascending id, but for those that could not enter, once a walk has
    // gone far past the matches; whether each was offered, and their order by ascending score.
    std::optional<std::vector<std::pair<std::int64_t, double>>> everyScore_;
    std::vector<bool> taken_;
    std::vector<std::size_t> byScore_;
    // The matches scored in slices.
    std::size_t scored_ = 0;
    // The range and number of the ids walked before every score is known.
    std::int64_t walkedLowest_ = std::numeric_limits<std::int64_t>::max();
    std::int64_t walkedHighest_ = std::numeric_limits<std::int64_t>::min();
    std::uint64_t walkedIds_ = 0;
    // The ids of the slice being scored, ascending.
    std::vector<std::int64_t> ids_;
};

}  // namespace

std::vector<IdRange> idRangesInParts(std::int64_t low, std::int64_t high, std::int64_t last, std::int64_t parts)
{
    std::vector<IdRange> ranges{{std::numeric_limits<std::int64_t>::min(), last}};
    const std::int64_t end = std::min(high, last);
    if (low < 0 || end < low || parts < 2) {
        return ranges;
    }
    const std::int64_t width = (end - low) / parts + 1;
    for (std::int64_t part = 1; part < parts && low + part * width <= end; ++part) {
        ranges.back().last = low + part * width - 1;
        ranges.push_back({low + part * width, last});
    }
    return ranges;
}

std::vector<std::int64_t> rankedMatches(Connection& db, const std::string& expression, std::string_view conditions,
    const std::vector<DatabaseValue>& arguments, std::int64_t limit, std::chrono::system_clock::time_point now,
    ReadsAhead* ahead, DatabasePool* readers)
{
    if (limit < 1) {
        return {};
    }
    const std::optional<Bm25> bm25 = Bm25::of(db, expression);
    if (!bm25) {
        return {};
    }
    return RankedWalk(db, *bm25, conditions, arguments, static_cast<std::size_t>(limit), julianDay(now), ahead, readers)
        .run();
}

}  // namespace corvane::SearchIndex
