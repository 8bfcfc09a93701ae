#pragma once

#include <cstdint>
#include <optional>
#include <span>

struct sqlite3;
struct sqlite3_blob;

namespace corvane {

class Connection;

namespace SearchIndex {

// The columns of message_fts: subject, from_text, to_text, body_text and attachment_names.
inline constexpr int entryColumns = 5;

// The table search_entry_length packs the token counts of the entries whose rowid >> 10 is its
// chunk into one row: 1,024 little-endian 16-bit counts, by rowid & 1023, 0 where it holds none.
// Scoring every match of a common word then reads a row for each 1,024 ids rather than seeking
// the entry's own row of message_fts_docsize. A count of 0, or a chunk without a row, sends the
// reader to message_fts_docsize, so the table need only be right where it holds a count: every
// entry written through the Writer records its count (but one of 65,536 tokens or more), and a
// deleted entry's count is cleared. The last chunk, where new mail arrives, is written once the
// index has grown past it, so that a batch of new mail rarely writes a row.
inline constexpr int lengthRowShift = 10;
inline constexpr int lengthsPerRow = 1 << lengthRowShift;

// The tokens of entries as message_fts_docsize holds them, through one blob handle moved from row
// to row. FTS5's own lookup runs a statement for each entry, which costs more than the seek
// itself when every match of a common word needs its length.
class StoredEntryLengths {
public:
    explicit StoredEntryLengths(sqlite3* db)
        : db_(db)
    {
    }
    ~StoredEntryLengths();
    StoredEntryLengths(const StoredEntryLengths&) = delete;
    StoredEntryLengths& operator=(const StoredEntryLengths&) = delete;

    // The entry's tokens over its five columns, as FTS5's xColumnSize(-1) counts them; SQLITE_DONE
    // where there is no such entry, another SQLite error code where its sizes are not five varints.
    int read(std::int64_t rowid, int& tokens);

private:
    sqlite3* db_;
    sqlite3_blob* blob_ = nullptr;
};

// The tokens of entries, from search_entry_length where it holds them and otherwise from
// message_fts_docsize; read by ascending rowid, each packed row is read once.
class EntryLengths {
public:
    explicit EntryLengths(sqlite3* db);
    ~EntryLengths();
    EntryLengths(const EntryLengths&) = delete;
    EntryLengths& operator=(const EntryLengths&) = delete;

    // As StoredEntryLengths::read, but for a missing entry, which is corruption here: only
    // matching entries are read.
    int read(std::int64_t rowid, int& tokens);

private:
    void load(std::int64_t chunk);

    sqlite3* db_;
    sqlite3_blob* packed_ = nullptr;
    std::optional<std::int64_t> chunk_;
    // The loaded chunk's counts; all 0 where it has no row.
    unsigned char counts_[lengthsPerRow * 2] = {};
    StoredEntryLengths stored_;
};

// Makes the packed counts of the entries with these rowids agree with message_fts_docsize, in the
// caller's write (the count of each entry there, cleared for an id without an entry), and packs
// the counts of the chunks below the last one that have no row yet above the highest that has.
void recordEntryLengths(Connection& db, std::span<const std::int64_t> rowids);

}  // namespace SearchIndex

}  // namespace corvane
