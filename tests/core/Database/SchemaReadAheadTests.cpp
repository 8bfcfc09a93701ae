/*
 * Compares how many blocks a thread reads while it opens a database and queries its schema, with
 * and without an earlier call to readSchemaAhead. The database is written and closed first, its
 * cached pages are dropped before each pass, and the block counter is sampled around both the hint
 * and the query. A second test passes in empty, malformed and missing files and succeeds when
 * nothing throws.
 */
#include "Database/Connection.h"
#include "Database/SchemaReadAhead.h"
#include "PageCache.h"
#include "TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <fstream>
#include <string>

namespace corvane {
namespace {

// Covers the calling thread alone and grows over its whole life, so just the difference between
// two calls means something.
std::int64_t blocksRead()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_inblock;
}

TEST(SchemaReadAheadTest, TheSchemaPagesAreReadAtOnceBeforeAConnectionNeedsThem)
{
    testing::TemporaryDirectory directory;
    const auto file = directory.path() / "test.sqlite";
    {
        // Enough tables for the schema to take several pages below the first.
        Connection db = Connection::open(file);
        db.execute("PRAGMA journal_mode = WAL");
        for (int table = 0; table < 80; ++table) {
            db.execute("CREATE TABLE t" + std::to_string(table) + " (id INTEGER PRIMARY KEY, " + std::string(200, 'x')
                + " TEXT, other TEXT)");
        }
    }
    const auto readSchema = [&] {
        Connection db = Connection::open(file);
        Statement count = db.prepare("SELECT count(*) FROM sqlite_schema");
        count.step();
        EXPECT_EQ(count.columnInt64(0), 80);
    };
    for (const bool ahead : {false, true}) {
        SCOPED_TRACE(ahead ? "read ahead" : "not read ahead");
        // Needed on each pass: the first would otherwise leave the pages cached, and the second
        // would read nothing.
        testing::dropFromPageCache(file);
        const std::int64_t before = blocksRead();
        if (ahead) {
            readSchemaAhead(file);
        }
        const std::int64_t hinted = blocksRead();
        readSchema();
        // The first page is read as the hint is given; the rest by the kernel at once.
        EXPECT_EQ(blocksRead() - hinted == 0, ahead);
        // Guards the check above, since with a warm cache the hinted pass would show a difference
        // of 0 as well.
        EXPECT_GT(blocksRead() - before, 0);
    }
}

TEST(SchemaReadAheadTest, FilesThatAreNoDatabaseAreLeftAlone)
{
    testing::TemporaryDirectory directory;
    // The explicit lengths keep the embedded zero bytes; 16 + 84 and 18 + 82 each fill SQLite's
    // 100-byte file header.
    for (const std::string& content : {std::string(), std::string("SQLite format 3"),
             std::string("SQLite format 3\0", 16) + std::string(84, '\0'), std::string(4096, '\xff'),
             std::string("SQLite format 3\0\x10\0", 18) + std::string(82, '\0') + "\x05\xff\xff\xff\xff"
                 + std::string(4000, '\xff')}) {
        const auto file = directory.path() / "other";
        std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
        readSchemaAhead(file);
    }
    readSchemaAhead(directory.path() / "missing");
}

}  // namespace
}  // namespace corvane
