#pragma once

#include "Database/DatabaseValue.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class Connection;
class DatabasePool;
class ReadsAhead;

namespace SearchIndex {

// The ranked match of an FTS5 expression: ascending by bm25 with the weights subject 5, sender 3,
// recipients 2, body 1, attachment names 2, plus 0.3·ln(1 + the message's age in days at now),
// no age term for a date after now, and no rank at all (first) for a date julianday() cannot
// read; equal ranks newest first and then by id. Narrowed by `conditions` (" AND …" over message
// m, text from code, never from input) whose arguments are bound after the message id. At most
// limit ids, best first.
//
// Few matches are scored at once. Otherwise the messages are walked newest first and scored in
// slices, so that a common word does not score every match: no match scores below bm25's floor
// for the expression, and the age term only grows along the walk, so the walk ends once the floor
// plus the next message's age term cannot beat the limit-th best rank. Where the first slice shows
// that the walk would pass many messages for each match before it could end, every match is
// scored at once instead, and the lowest score, far above the floor, ends the walk early; the few
// matches left that could still enter are then read by id. A match whose bound from its
// instances alone (its length taken as the least they show) plus the next message's age term
// cannot enter is left out of that without its length being read, and where the first slice's
// bounds show that walking on first would leave out many more, the walk goes on before it.
//
// With `ahead`, what a first search after start would otherwise wait for page by page is read
// ahead: the entry lengths before every one of many matches is scored, the date index ahead of
// the walk, and the rows of few matches before their dates are read by id. With `readers`, the
// pool `db` reads from, many matches are scored in parts side by side on its idle readers.
struct IdRange {
    std::int64_t first;
    std::int64_t last;

    friend bool operator==(const IdRange&, const IdRange&) = default;
};

// Ranges that hold every id up to `last` once, in order: the ids from `low` to the lesser of
// `high` and `last` in up to `parts` parts of equal width (a part holds at least one id; no
// negative ids are split), the first range open below and the last reaching `last`.
std::vector<IdRange> idRangesInParts(std::int64_t low, std::int64_t high, std::int64_t last, std::int64_t parts);

std::vector<std::int64_t> rankedMatches(Connection& db, const std::string& expression, std::string_view conditions,
    const std::vector<DatabaseValue>& arguments, std::int64_t limit, std::chrono::system_clock::time_point now,
    ReadsAhead* ahead = nullptr, DatabasePool* readers = nullptr);

}  // namespace SearchIndex

}  // namespace corvane
