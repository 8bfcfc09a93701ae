#include "Storage/SearchEntryLength.h"

#include "Database/Connection.h"
#include "Database/Statement.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::SearchIndex {

namespace {

// An SQLite varint at `at`, moving it past; false where the bytes end first.
bool readVarint(const unsigned char*& at, const unsigned char* end, std::uint64_t& value)
{
    value = 0;
    for (int byte = 0; byte < 9; ++byte) {
        if (at == end) {
            return false;
        }
        const unsigned char c = *at++;
        if (byte == 8) {
            value = (value << 8) | c;
            return true;
        }
        value = (value << 7) | (c & 0x7f);
        if ((c & 0x80) == 0) {
            return true;
        }
    }
    return true;
}

// The tokens of a message_fts_docsize row's sizes: five varints, one for each column.
bool sumOfSizes(const unsigned char* bytes, std::size_t size, int& tokens)
{
    const unsigned char* at = bytes;
    const unsigned char* end = bytes + size;
    std::uint64_t sum = 0;
    for (int column = 0; column < entryColumns; ++column) {
        std::uint64_t value = 0;
        if (!readVarint(at, end, value) || value > std::numeric_limits<int>::max()) {
            return false;
        }
        sum += value;
    }
    if (at != end || sum > std::numeric_limits<int>::max()) {
        return false;
    }
    tokens = static_cast<int>(sum);
    return true;
}

std::int64_t chunkOf(std::int64_t rowid)
{
    return rowid >> lengthRowShift;
}

std::size_t slotOf(std::int64_t rowid)
{
    return static_cast<std::size_t>(rowid & (lengthsPerRow - 1));
}

using PackedCounts = std::array<unsigned char, lengthsPerRow * 2>;

unsigned countAt(const unsigned char* counts, std::size_t slot)
{
    return counts[slot * 2] | static_cast<unsigned>(counts[slot * 2 + 1]) << 8;
}

// A count too large for 16 bits is left to message_fts_docsize.
void setCount(PackedCounts& counts, std::size_t slot, int count)
{
    const unsigned packed = count > 0 && count <= 0xffff ? static_cast<unsigned>(count) : 0;
    counts[slot * 2] = static_cast<unsigned char>(packed);
    counts[slot * 2 + 1] = static_cast<unsigned char>(packed >> 8);
}

// A chunk's counts, and whether it has a row.
struct Chunk {
    PackedCounts counts{};
    bool stored = false;
};

// Chunks are read and written with single-row statements, which open no statement savepoint and
// so leave FTS5's pending terms for the commit; the connection keeps each prepared for the next.

// The chunk's counts as stored, all 0 where it has a row of another size.
Chunk storedChunk(Connection& db, std::int64_t chunk)
{
    Chunk read;
    Statement select = db.prepare("SELECT tokens FROM search_entry_length WHERE chunk = ?");
    select.bind(1, chunk);
    read.stored = select.step();
    if (read.stored) {
        if (const std::string stored = select.columnBlob(0); stored.size() == read.counts.size()) {
            std::memcpy(read.counts.data(), stored.data(), read.counts.size());
        }
    }
    return read;
}

// The counts of the chunk's entries as message_fts_docsize holds them.
PackedCounts countsInIndex(Connection& db, std::int64_t chunk)
{
    PackedCounts counts{};
    Statement sizes = db.prepare("SELECT id, sz FROM message_fts_docsize WHERE id BETWEEN ? AND ?");
    sizes.bindAll(chunk * lengthsPerRow, chunk * lengthsPerRow + (lengthsPerRow - 1));
    while (sizes.step()) {
        const std::string size = sizes.columnBlob(1);
        int tokens = 0;
        if (sumOfSizes(reinterpret_cast<const unsigned char*>(size.data()), size.size(), tokens)) {
            setCount(counts, slotOf(sizes.columnInt64(0)), tokens);
        }
    }
    return counts;
}

// A chunk without counts has no row.
void writeChunk(Connection& db, std::int64_t chunk, const Chunk& written)
{
    const PackedCounts& counts = written.counts;
    const Blob bytes{std::string_view(reinterpret_cast<const char*>(counts.data()), counts.size())};
    if (std::all_of(counts.begin(), counts.end(), [](unsigned char c) { return c == 0; })) {
        if (written.stored) {
            db.execute("DELETE FROM search_entry_length WHERE chunk = ?", chunk);
        }
    } else if (written.stored) {
        db.execute("UPDATE search_entry_length SET tokens = ? WHERE chunk = ?", bytes, chunk);
    } else {
        db.execute("INSERT INTO search_entry_length (chunk, tokens) VALUES (?, ?)", chunk, bytes);
    }
}

// The one value of a query with its arguments, none where it is NULL.
template <class... Arguments>
std::optional<std::int64_t> valueOf(Connection& db, const char* sql, const Arguments&... arguments)
{
    Statement statement = db.prepare(sql);
    statement.bindAll(arguments...);
    return statement.step() ? statement.optionalInt64(0) : std::nullopt;
}

}  // namespace

StoredEntryLengths::~StoredEntryLengths()
{
    sqlite3_blob_close(blob_);
}

int StoredEntryLengths::read(std::int64_t rowid, int& tokens)
{
    // An aborted handle cannot be moved on, so a failed seek closes it.
    const int moved = blob_ ? sqlite3_blob_reopen(blob_, rowid)
                            : sqlite3_blob_open(db_, "main", "message_fts_docsize", "sz", rowid, 0, &blob_);
    if (moved != SQLITE_OK) {
        sqlite3_blob_close(blob_);
        blob_ = nullptr;
        return SQLITE_DONE;
    }
    // Five varints of at most five bytes each, as FTS5 writes them.
    unsigned char bytes[entryColumns * 5];
    const int size = sqlite3_blob_bytes(blob_);
    if (size > static_cast<int>(sizeof bytes)) {
        return SQLITE_CORRUPT_VTAB;
    }
    if (const int result = sqlite3_blob_read(blob_, bytes, size, 0); result != SQLITE_OK) {
        return result;
    }
    return sumOfSizes(bytes, static_cast<std::size_t>(size), tokens) ? SQLITE_OK : SQLITE_CORRUPT_VTAB;
}

EntryLengths::EntryLengths(sqlite3* db)
    : db_(db)
    , stored_(db)
{
}

EntryLengths::~EntryLengths()
{
    sqlite3_blob_close(packed_);
}

int EntryLengths::read(std::int64_t rowid, int& tokens)
{
    if (chunk_ != chunkOf(rowid)) {
        load(chunkOf(rowid));
    }
    if (const unsigned count = countAt(counts_, slotOf(rowid)); count != 0) {
        tokens = static_cast<int>(count);
        return SQLITE_OK;
    }
    const int result = stored_.read(rowid, tokens);
    return result == SQLITE_DONE ? SQLITE_CORRUPT_VTAB : result;
}

void EntryLengths::load(std::int64_t chunk)
{
    chunk_ = chunk;
    const int moved = packed_ ? sqlite3_blob_reopen(packed_, chunk)
                              : sqlite3_blob_open(db_, "main", "search_entry_length", "tokens", chunk, 0, &packed_);
    if (moved != SQLITE_OK || sqlite3_blob_bytes(packed_) != static_cast<int>(sizeof counts_)
        || sqlite3_blob_read(packed_, counts_, sizeof counts_, 0) != SQLITE_OK) {
        // No row, or one this reader cannot use: every count comes from message_fts_docsize.
        if (moved != SQLITE_OK) {
            sqlite3_blob_close(packed_);
            packed_ = nullptr;
        }
        std::memset(counts_, 0, sizeof counts_);
    }
}

void recordEntryLengths(Connection& db, std::span<const std::int64_t> rowids)
{
    // The last chunk, where new mail arrives, gets its row once the index has grown past it, so
    // that each batch of new mail does not rewrite it; its counts are read from the index.
    const std::optional<std::int64_t> lastEntry = valueOf(db, "SELECT max(id) FROM message_fts_docsize");
    const std::int64_t last = lastEntry ? chunkOf(*lastEntry) : std::numeric_limits<std::int64_t>::min();
    std::vector<std::int64_t> ids(rowids.begin(), rowids.end());
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    StoredEntryLengths stored(db.handle());
    for (auto first = ids.begin(); first != ids.end();) {
        const std::int64_t chunk = chunkOf(*first);
        const auto end = std::find_if(first, ids.end(), [&](std::int64_t id) { return chunkOf(id) != chunk; });
        Chunk counts = storedChunk(db, chunk);
        if (counts.stored) {
            for (; first != end; ++first) {
                int tokens = 0;
                // An entry whose count cannot be read is left to message_fts_docsize.
                setCount(counts.counts, slotOf(*first), stored.read(*first, tokens) == SQLITE_OK ? tokens : 0);
            }
            writeChunk(db, chunk, counts);
        } else if (chunk < last) {
            writeChunk(db, chunk, {countsInIndex(db, chunk), false});
        }
        first = end;
    }
    // The chunks the index has grown past since the highest row was written, each found by its
    // first entry, so that a gap in the ids costs nothing.
    const std::optional<std::int64_t> top = valueOf(db, "SELECT max(chunk) FROM search_entry_length");
    if (top && *top >= last) {
        return;
    }
    const char* const nextEntry = "SELECT min(id) FROM message_fts_docsize WHERE id >= ?";
    for (std::optional<std::int64_t> entry
         = valueOf(db, nextEntry, top ? (*top + 1) * lengthsPerRow : std::numeric_limits<std::int64_t>::min());
         entry && chunkOf(*entry) < last; entry = valueOf(db, nextEntry, (chunkOf(*entry) + 1) * lengthsPerRow)) {
        writeChunk(db, chunkOf(*entry), {countsInIndex(db, chunkOf(*entry)), false});
    }
}

}  // namespace corvane::SearchIndex
