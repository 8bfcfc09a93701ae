#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

class Connection;

namespace SearchIndex {

// bm25 over message_fts with the ranking's column weights (subject 5, sender 3, recipients 2,
// body 1, attachment names 2), equal to the bit to FTS5's bm25(). bm25() counts each phrase's
// matching entries over its whole doclist in every statement before it scores a row; here they
// are counted once per search, so a statement that scores a few rows reads only those; and a long
// prefix is matched through the terms it begins, so that such a statement seeks in their doclists.
class Bm25 {
public:
    // The FTS5 functions it scores with, on each connection.
    static void registerFunctions(Connection& db);

    // The figures of one match expression, in the caller's read; none when no entry matches.
    static std::optional<Bm25> of(Connection& db, const std::string& expression);

    // No match scores below this: a phrase adds at most its idf times (k1 + 1).
    double floor() const { return floor_; }
    // No more entries than this match: the fewest matching entries of a phrase where every
    // phrase must match, and otherwise their sum.
    std::int64_t matchesAtMost() const { return matchesAtMost_; }
    // The entries of the index as bm25 counts them, deleted ones included.
    std::int64_t entries() const { return entries_; }

    // Calls `found` with the id, score and bound of each match whose id is from `first` to `last`,
    // and among `ids` (ascending) when they are given, by ascending id. The bound is the score with
    // the entry's length taken as the least its instances show: no larger than the score, and
    // known without the length, which costs a lookup for each match.
    void score(Connection& db, std::int64_t first, std::int64_t last, const std::vector<std::int64_t>* ids,
        const std::function<void(std::int64_t id, double score, double bound)>& found) const;
    // Calls `found` for every match whose id is from `first` to `last`, by ascending id, with its
    // score where that may be at most `most`, and otherwise with its bound, which is then above
    // `most`: only the matches whose bound is at most `most` cost a lookup of their length.
    void scoreUpTo(Connection& db, std::int64_t first, std::int64_t last, double most,
        const std::function<void(std::int64_t id, double value)>& found) const;

private:
    Bm25() = default;

    // None for `most` scores every match.
    void run(Connection& db, std::int64_t first, std::int64_t last, const std::vector<std::int64_t>* ids,
        std::optional<double> most,
        const std::function<void(std::int64_t id, double score, double bound)>& found) const;

    // The expression as matched, its long prefixes spelled out, and the searched phrase of each
    // of its phrases (32-bit numbers; empty when they are the same).
    std::string expression_;
    std::string phrases_;
    std::int64_t entries_ = 0;
    std::int64_t matchesAtMost_ = 0;
    // The mean entry length and each phrase's idf, as cv_bm25 reads them.
    std::string figures_;
    double floor_ = 0.0;
};

}  // namespace SearchIndex

}  // namespace corvane
