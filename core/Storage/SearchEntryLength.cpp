#include "Storage/SearchEntryLength.h"

#include <sqlite3.h>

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

}  // namespace

EntryLengths::~EntryLengths()
{
    sqlite3_blob_close(blob_);
}

int EntryLengths::read(std::int64_t rowid, int& tokens)
{
    // An aborted handle cannot be moved on, so a failed seek closes it.
    const int moved = blob_ ? sqlite3_blob_reopen(blob_, rowid)
                            : sqlite3_blob_open(db_, "main", "message_fts_docsize", "sz", rowid, 0, &blob_);
    if (moved != SQLITE_OK) {
        sqlite3_blob_close(blob_);
        blob_ = nullptr;
        return SQLITE_CORRUPT_VTAB;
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
    const unsigned char* at = bytes;
    const unsigned char* end = bytes + size;
    tokens = 0;
    for (int column = 0; column < entryColumns; ++column) {
        std::uint64_t value = 0;
        if (!readVarint(at, end, value)) {
            return SQLITE_CORRUPT_VTAB;
        }
        tokens += static_cast<int>(value);
    }
    return at == end ? SQLITE_OK : SQLITE_CORRUPT_VTAB;
}

}  // namespace corvane::SearchIndex
