#pragma once

#include <cstdint>

struct sqlite3;
struct sqlite3_blob;

namespace corvane::SearchIndex {

// The columns of message_fts: subject, from_text, to_text, body_text and attachment_names.
inline constexpr int entryColumns = 5;

// The tokens of message_fts entries, read from message_fts_docsize through one blob handle moved
// from row to row. FTS5's own lookup runs a statement for each entry, which costs more than the
// seek itself when every match of a common word needs its length.
class EntryLengths {
public:
    explicit EntryLengths(sqlite3* db)
        : db_(db)
    {
    }
    ~EntryLengths();
    EntryLengths(const EntryLengths&) = delete;
    EntryLengths& operator=(const EntryLengths&) = delete;

    // The entry's tokens over its five columns, as FTS5's xColumnSize(-1) counts them; an SQLite
    // error code where there is no such entry or its sizes are not five varints.
    int read(std::int64_t rowid, int& tokens);

private:
    sqlite3* db_;
    sqlite3_blob* blob_ = nullptr;
};

}  // namespace corvane::SearchIndex
