#include "Coding/StoredForms.h"
#include "Database/Connection.h"
#include "PageCache.h"
#include "Storage/AppDatabase.h"
#include "Storage/SearchIndex.h"
#include "Storage/SearchStore.h"
#include "TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace corvane {
namespace {

using std::chrono::minutes;

// What /proc says this process, or only the calling thread, has read from the disk.
std::int64_t bytesRead(const char* of)
{
    std::ifstream io(of);
    std::string field;
    std::int64_t value = 0;
    while (io >> field >> value) {
        if (field == "read_bytes:") {
            return value;
        }
    }
    return -1;
}

class SearchReadAheadTest : public ::testing::Test {
protected:
    // Mail seven minutes apart in the order of its ids, with a common, a middling and a rare word.
    void generate(int count)
    {
        std::mt19937 random(11);
        const auto one = [&](unsigned in) { return random() % in == 0; };
        auto database = AppDatabase::open(location);
        database->writer().write([&](Connection& db) {
            db.execute("INSERT INTO account (kind, email, color, created_at) "
                       "VALUES ('imap', 'me@example.com', '#336699', '2024-01-01 00:00:00.000')");
            for (int index = 0; index < count; ++index) {
                db.execute("INSERT INTO message (account_id, remote_id, date, from_addr) VALUES (1, ?, ?, ?)",
                    "remote-" + std::to_string(index), StoredForms::formatDate(now - minutes(7 * (count - index))),
                    "anna@example.com");
                std::string body;
                for (int word = 0; word < 40; ++word) {
                    body += one(200)  ? "common "
                        : one(300)    ? "middling "
                        : one(20'000) ? "rare "
                                      : "w" + std::to_string(random() % 900) + " ";
                }
                SearchIndex::index(db, db.lastInsertRowId(),
                    SearchDocument(one(30) ? "common" : "", "Anna anna@example.com", "", body, ""), now);
            }
        });
    }

    // The ids of the first page, searched in a database opened with none of its pages cached,
    // with or without reading ahead; and what other threads read from the disk meanwhile.
    struct Found {
        std::vector<std::int64_t> ids;
        std::int64_t readElsewhere = 0;
    };
    Found coldSearch(const std::string& text, bool readAhead)
    {
        for (const char* suffix : {"", "-wal", "-shm"}) {
            testing::dropFromPageCache(location.databaseURL().string() + suffix);
        }
        auto database = AppDatabase::open(location);
        DatabasePool& pool = database->reader();
        const std::int64_t processBefore = bytesRead("/proc/self/io");
        const std::int64_t threadBefore = bytesRead("/proc/thread-self/io");
        Found found;
        for (const MessageSummary& summary : pool.read([&](Connection& db) {
                 return SearchStore::search(db, SearchQuery::parse(text, "UTC"),
                     SearchStore::SearchScope::allAccounts(), 200, now, readAhead ? &pool : nullptr);
             })) {
            found.ids.push_back(summary.id);
        }
        found.readElsewhere
            = (bytesRead("/proc/self/io") - processBefore) - (bytesRead("/proc/thread-self/io") - threadBefore);
        return found;
    }

    testing::TemporaryDirectory directory;
    StorageLocation location{directory.path() / "Corvane"};
    std::chrono::system_clock::time_point now = std::chrono::sys_days(std::chrono::year(2026) / 12 / 1);
};

TEST_F(SearchReadAheadTest, AFirstSearchReadsAheadOnOtherReadersAndFindsTheSamePage)
{
    generate(12'000);
    // Whether a read ahead comes before the search's own read of a page is a race; over these
    // searches, some do.
    std::int64_t readElsewhere = 0;
    for (const std::string text : {"common", "middling", "rare", "common middling", "w12", "anna"}) {
        SCOPED_TRACE(text);
        const Found alone = coldSearch(text, false);
        const Found ahead = coldSearch(text, true);
        ASSERT_FALSE(alone.ids.empty());
        EXPECT_EQ(ahead.ids, alone.ids);
        EXPECT_EQ(alone.readElsewhere, 0);
        readElsewhere += ahead.readElsewhere;
    }
    EXPECT_GT(readElsewhere, 0);
}

}  // namespace
}  // namespace corvane
