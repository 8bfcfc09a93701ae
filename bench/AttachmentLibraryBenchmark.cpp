/*
 * Times the reading of an attachment list page under a range of filters and searches. It first
 * tops the database up to the requested number of attachment rows, then takes from the stored data
 * the sender and the reference time that some filters need. Each filter is then run repeatedly
 * through the reader, and its row count and timing are printed. The top-up must come first,
 * because the sender is chosen from the attachments. The rows it adds stay in the database, so a
 * later launch with the same target adds none.
 */
#include "Benchmarks.h"

#include "Attachments/AttachmentKind.h"
#include "Attachments/AttachmentQuery.h"
#include "BenchTiming.h"
#include "Database/ColumnCoding.h"
#include "Database/DatabaseValue.h"
#include "Storage/AttachmentStore.h"
#include "Storage/MailStore.h"

#include <array>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace corvane::bench {

namespace {

// What the library's list asks for: one page of at most 1000 rows.
constexpr std::int64_t pageSize = 1000;

// Reads the first column of the first row; a query that gives no row counts as 0.
std::int64_t count(Connection& db, const char* sql)
{
    Statement statement = db.prepare(sql);
    return statement.step() ? statement.columnInt64(0) : 0;
}

// Part lists as the engines would store them, spread over the messages until `wanted` visible
// rows exist; one name in 40 carries a literal % or _ so that escaped searches have rows to find.
void addAttachments(MailStore& store, std::int64_t wanted)
{
    store.database()->writer().write([&](Connection& db) {
        const std::int64_t stored = count(db, "SELECT COUNT(*) FROM attachment");
        // With enough rows already stored, nothing below runs: no messages are read, no flags are
        // updated and no total is printed.
        if (stored >= wanted) {
            return;
        }
        struct Shape {
            const char* extension;
            const char* mimeType;
            AttachmentKind kind;
        };
        constexpr std::array<Shape, 10> shapes{{
            {"pdf", "application/pdf", AttachmentKind::pdf},
            {"jpg", "image/jpeg", AttachmentKind::image},
            {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
                AttachmentKind::document},
            {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", AttachmentKind::spreadsheet},
            {"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation",
                AttachmentKind::presentation},
            {"zip", "application/zip", AttachmentKind::archive},
            {"mp3", "audio/mpeg", AttachmentKind::audio},
            {"mp4", "video/mp4", AttachmentKind::video},
            {"ics", "text/calendar", AttachmentKind::calendar},
            {"bin", "application/octet-stream", AttachmentKind::other},
        }};
        // Two of the stems hold a character that is a wildcard in SQL LIKE, "_" in one and "%" in
        // the other.
        constexpr std::array<const char*, 8> stems{
            "faktura", "rapport", "offert", "kvitto", "protokoll", "budget_2026", "bild", "växel 100%"};
        std::vector<std::int64_t> messages;
        Statement ids = db.prepare("SELECT id FROM message ORDER BY id");
        while (ids.step()) {
            messages.push_back(ids.columnInt64(0));
        }
        // The row loop takes a remainder by the number of messages, so an empty list must stop
        // here rather than divide by zero.
        if (messages.empty()) {
            throw std::runtime_error("no messages: run corvane-bench ingest first");
        }
        // OR IGNORE skips a row that breaks a uniqueness rule instead of failing the whole top-up.
        // The total printed at the end is therefore counted from the table, not worked out from
        // the loop.
        Statement insert = db.prepare("INSERT OR IGNORE INTO attachment (message_id, part_id, filename, mime_type, "
                                      "size, is_inline, kind) VALUES (?, ?, ?, ?, ?, 0, ?)");
        // Numbering goes on from the stored count, so a top-up from 100 to 150 rows makes indexes
        // 100 to 149.
        for (std::int64_t index = stored; index < wanted; ++index) {
            // The prime step scatters neighbouring rows: with 1,000 messages, indexes 0, 1 and 2
            // fall on positions 0, 919 and 838. Unless the number of messages is a multiple of
            // 7919, each message gets one row before any gets a second.
            const std::int64_t messageId = messages[static_cast<std::size_t>(index * 7919) % messages.size()];
            const Shape& shape = shapes[static_cast<std::size_t>(index) % shapes.size()];
            // The shape changes with each row and the stem after every five. Index 37 takes shape
            // 7 and, as 37 / 5 is 7, stem 7, which gives "växel 100%-37.mp4".
            const std::string name = std::string(stems[static_cast<std::size_t>(index / 5) % stems.size()]) + "-"
                + std::to_string(index) + "." + shape.extension;
            // The statement is prepared once for all rows. SQLite refuses new bindings on a
            // statement that has been stepped and not reset, so the reset comes before them.
            insert.reset();
            insert.bind(1, messageId);
            insert.bind(2, "bench." + std::to_string(index));
            insert.bind(3, name);
            insert.bind(4, std::string(shape.mimeType));
            // The remainder is taken before the multiplication, so sizes run from 1000 to 185963
            // bytes and repeat after 5,000 rows; index 37 gives 2369.
            insert.bind(5, static_cast<std::int64_t>(1000 + index % 5000 * 37));
            insert.bind(6, std::string(toString(shape.kind)));
            insert.step();
        }
        // The insert names only the attachment table, so the messages' own flag is brought into
        // line here, for all messages with a row and not just the new ones.
        db.execute("UPDATE message SET has_attachments = 1 WHERE id IN (SELECT message_id FROM attachment)");
        std::printf("attachments: %lld attachment rows\n",
            static_cast<long long>(count(db, "SELECT COUNT(*) FROM attachment")));
    });
}

// Picks the sender with the most attachment rows, counting addresses that differ only in letter
// case as one, so that the sender filter has many rows to return. The fallback address is used
// when no attachment joins to a message.
std::string frequentSender(Connection& db)
{
    Statement statement = db.prepare("SELECT lower(m.from_addr) FROM attachment a JOIN message m ON m.id = a.message_id "
                                     "GROUP BY lower(m.from_addr) ORDER BY COUNT(*) DESC LIMIT 1");
    return statement.step() ? statement.columnText(0) : "nobody@example.org";
}

}  // namespace

// The first page of the attachment library for each filter and for short searches, as its
// observation reads it, on a database made by `corvane-bench ingest` topped up with part lists.
int runAttachments(const BenchArguments& arguments)
{
    const StorageLocation location{arguments.required("data-dir")};
    const int runs = static_cast<int>(arguments.number("runs", 50));
    const std::int64_t attachments = arguments.number("attachments", 30000);
    if (runs < 1 || attachments < 1) {
        throw std::invalid_argument("--runs and --attachments must be at least 1");
    }
    MailStore store(AppDatabase::open(location), BlobStore(location.blobsDirectory()));
    addAttachments(store, attachments);
    const std::string sender = store.database()->reader().read([](Connection& db) { return frequentSender(db); });
    // The periods count back from the newest message, as if the mail had arrived until today.
    const auto now = store.database()->reader().read([](Connection& db) {
        // MAX without grouping gives exactly one row even for an empty table, so the result of
        // step() need not be checked.
        Statement newest = db.prepare("SELECT MAX(date) FROM message");
        newest.step();
        return decodeColumnValue<std::chrono::system_clock::time_point>(columnValue(newest, 0), "date");
    });

    // Each query starts from the same page limit and gets one change, so differences in timing
    // come from that filter alone.
    const auto query = [](auto change) {
        AttachmentQuery query{.limit = pageSize};
        change(query);
        return query;
    };
    // "fa" occurs in the stem "faktura", and "0%" in names such as "växel 100%-37.mp4", where the
    // percent sign stands for itself.
    std::vector<std::pair<std::string, AttachmentQuery>> queries{
        {"all", query([](AttachmentQuery&) {})},
        {"sender", query([&](AttachmentQuery& q) { q.sender = sender; })},
        {"week", query([&](AttachmentQuery& q) { q.since = now - std::chrono::days(7); })},
        {"month", query([&](AttachmentQuery& q) { q.since = now - std::chrono::days(30); })},
        {"year", query([&](AttachmentQuery& q) { q.since = now - std::chrono::days(365); })},
        {"account", query([](AttachmentQuery& q) { q.accountId = 1; })},
        {"search(fa)", query([](AttachmentQuery& q) { q.text = "fa"; })},
        {"search(%_)", query([](AttachmentQuery& q) { q.text = "0%"; })},
        // Found nowhere: the walk reads every visible attachment.
        {"search(rare)", query([](AttachmentQuery& q) { q.text = "qz"; })},
    };
    for (const AttachmentKind kind : AttachmentKinds::allCases) {
        queries.emplace_back("kind(" + std::string(toString(kind)) + ")",
            query([kind](AttachmentQuery& q) { q.kind = kind; }));
    }
    for (const auto& [name, filter] : queries) {
        // Overwritten by each run, so the count printed is that of the last one. It is the size of
        // the page, at most 1000, and not the number of all matches.
        std::size_t rows = 0;
        const Timing timing = timeRuns(runs, [&] {
            rows = store.database()->reader().read([&](Connection& db) {
                const std::size_t listed = AttachmentStore::attachmentLibrary(db, filter).size();
                // The observation reads the pending count with every page.
                AttachmentStore::attachmentInfoPendingCount(db);
                return listed;
            });
        });
        printTiming(name, rows, timing);
    }
    return 0;
}

}  // namespace corvane::bench
