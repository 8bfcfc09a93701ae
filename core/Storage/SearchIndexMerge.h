#pragma once

#include <cstdint>
#include <stop_token>

namespace corvane {

class Connection;
class DatabasePool;

namespace SearchIndex {

// Each write to the index adds a segment and FTS5 merges them by levels, so that a long sync
// leaves a dozen or more, and a first search after start looks every term up in each.
constexpr std::int64_t mostSegments = 12;

std::int64_t segmentCount(Connection& db);

// Merges the index into one segment once it holds more than `most`, in steps of a write of
// their own, so that another write waits at most for one step; stops between steps when
// asked. Whether it merged anything.
bool mergeWhenFragmented(DatabasePool& pool, std::stop_token stop, std::int64_t most = mostSegments);

}  // namespace SearchIndex

}  // namespace corvane
