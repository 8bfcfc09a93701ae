#pragma once

#include "Database/Statement.h"
#include "Storage/SearchJulianDay.h"
#include "Storage/SearchReadAhead.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace corvane {

class Connection;
class ReadsAhead;

namespace SearchIndex {

// The messages newest first, for the ranking's walk, in the caller's read. The dates the store
// writes ("yyyy-MM-dd HH:mm:ss.SSS") sort by their text as by their time, so the walk follows
// the index message_date and computes each Julian day from the text as julianday() does. The
// few dates of any other form are kept apart by the index message_date_irregular: they are
// given at once, and the walk passes over them. With `ahead`, the index is read ahead of the walk.
class NewestFirst {
public:
    struct Message {
        std::int64_t id;
        // None where julianday() cannot read the date.
        std::optional<double> day;
    };

    explicit NewestFirst(Connection& db, ReadsAhead* ahead = nullptr);

    // The messages whose date is of another form, by ascending id.
    const std::vector<Message>& irregular() const { return irregular_; }

    // Whether a message of the stored form is left; its id and Julian day, no newer than any
    // before it.
    bool more() const { return more_; }
    std::int64_t id() const { return id_; }
    double day() const { return day_; }
    void next();

private:
    void read();

    std::vector<Message> irregular_;
    Statement walk_;
    StoredDateReader dates_;
    DateWalkAhead ahead_;
    bool more_ = false;
    std::int64_t id_ = 0;
    double day_ = 0.0;
};

}  // namespace SearchIndex

}  // namespace corvane
