#pragma once

#include <functional>
#include <vector>

namespace corvane {

class Connection;
class DatabasePool;

// The parts of the caller's read, side by side: the first on the caller's own connection, each
// other on a thread and an idle reader of `pool` of its own, in the caller's snapshot, so that
// every part sees what the caller sees. A part that finds no idle reader, or a reader that cannot
// enter the snapshot, runs on the caller after its own, as every part does without a pool. The
// first exception of a part is thrown once all have ended.
void readInParts(DatabasePool* pool, Connection& caller, const std::vector<std::function<void(Connection&)>>& parts);

}  // namespace corvane
