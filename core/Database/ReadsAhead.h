#pragma once

#include <cstdint>
#include <functional>
#include <stop_token>
#include <thread>
#include <vector>

namespace corvane {

class Connection;
class DatabasePool;

// Reads of what the caller's own read will need next, each on a thread and a reader of its own,
// so that those pages come from the disk all at once rather than one at a time as the caller
// reaches them, and its reads find them in the operating system's cache. They start only once
// the caller's thread has waited for the disk since this was made: a read whose pages are all in
// the cache would only pay for them. What they read is dropped, so they may see a later commit
// than the caller; one that fails is left out. When it goes, each is asked to stop (one still
// waiting for a reader does not run), and all are joined.
class ReadsAhead {
public:
    using Read = std::function<void(Connection&, std::stop_token)>;

    // None run without a pool, as for a database in memory.
    explicit ReadsAhead(DatabasePool* pool);

    ReadsAhead(const ReadsAhead&) = delete;
    ReadsAhead& operator=(const ReadsAhead&) = delete;
    ~ReadsAhead();

    void start(Read read);

private:
    DatabasePool* pool_;
    std::int64_t blocksBefore_;
    std::vector<std::jthread> reads_;
};

}  // namespace corvane
