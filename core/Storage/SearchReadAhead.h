#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <vector>

namespace corvane {

class Connection;
class ReadsAhead;

namespace SearchIndex {

// A first search after start reads a few hundred pages scattered in the file, and each costs a
// wait for the disk; those it can name in advance are read ahead in parts, side by side.

// Every packed row of entry lengths: scoring many matches reads nearly all of them.
void readEntryLengthsAhead(ReadsAhead& ahead, Connection& db);

// The rows of these messages, as the page of results shows them.
void readMessageRowsAhead(ReadsAhead& ahead, const std::vector<std::int64_t>& ids);

// The date index ahead of the ranking's walk down it: once the walk has passed a few messages,
// their rate per day names the days of the next thousands, whose part of the index is then read
// in parts side by side, a window at a time, each window starting before the walk reaches the
// last. The reads stop when this goes with the walk.
class DateWalkAhead {
public:
    // Nothing is read without `ahead`.
    explicit DateWalkAhead(ReadsAhead* ahead)
        : ahead_(ahead)
    {
    }
    DateWalkAhead(const DateWalkAhead&) = delete;
    DateWalkAhead& operator=(const DateWalkAhead&) = delete;
    ~DateWalkAhead() { walkEnded_.request_stop(); }

    // The walk has passed one more message, of this Julian day.
    void passed(double day)
    {
        if (ahead_ && ++passed_ == nextWindow_) {
            readWindow(day);
        }
    }

private:
    void readWindow(double day);

    ReadsAhead* ahead_;
    std::stop_source walkEnded_;
    std::optional<double> newest_;
    std::size_t passed_ = 0;
    std::size_t nextWindow_ = 1;
    // The count of messages the reads so far reach down to.
    std::size_t readTo_ = 0;
};

}  // namespace SearchIndex

}  // namespace corvane
