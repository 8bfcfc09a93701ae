/*
 * Unpacks the counts that search_entry_length keeps as packed blobs, one row for each chunk of
 * 1024 slots, into a map that tests can compare. A blob of the wrong size fails the test but is
 * still read as far as it goes.
 */
#pragma once

#include "Database/Connection.h"
#include "Database/Statement.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

namespace corvane::testing {

// Every count search_entry_length holds, by the rowid of its entry; slots of 0 hold none.
inline std::map<std::int64_t, std::uint32_t> packedEntryCounts(Connection& db)
{
    std::map<std::int64_t, std::uint32_t> counts;
    Statement statement = db.prepare("SELECT chunk, tokens FROM search_entry_length ORDER BY chunk");
    while (statement.step()) {
        const std::string bytes = statement.columnBlob(1);
        if (bytes.size() != 1024 * 2) {
            ADD_FAILURE() << "chunk " << statement.columnInt64(0) << " holds " << bytes.size() << " bytes";
        }
        // A count is two bytes, low byte first: 0x2C 0x01 reads as 300. The bound needs both bytes
        // of a slot, so a trailing odd byte is left out.
        for (std::size_t slot = 0; slot * 2 + 2 <= bytes.size(); ++slot) {
            const std::uint32_t count = static_cast<unsigned char>(bytes[slot * 2])
                | static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[slot * 2 + 1])) << 8;
            if (count != 0) {
                // Slot 5 of chunk 2 belongs to rowid 2 * 1024 + 5 = 2053.
                counts[statement.columnInt64(0) * 1024 + static_cast<std::int64_t>(slot)] = count;
            }
        }
    }
    return counts;
}

}  // namespace corvane::testing
