/*
 * Checks the attachment library's list and its pending count against plain SQL that reads the base
 * tables and sorts the whole join. The fixture fills an in-memory database with messages whose
 * properties repeat at different periods, so the filters meet many combinations. A fixed set of
 * queries is then run at several limits, and both sides must give the same ids in the same order.
 * Later tests change rows through the stores or by direct SQL and repeat the whole comparison. Any
 * copied or counted data that falls behind a write shows up as a difference.
 */
#include "Coding/StoredForms.h"
#include "Database/ColumnCoding.h"
#include "Platform/Unicode.h"
#include "Storage/AccountStore.h"
#include "Storage/AppDatabase.h"
#include "Storage/AttachmentStore.h"
#include "Storage/MailStore.h"
#include "Storage/Records.h"
#include "TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane {
namespace {

using namespace std::chrono;
using AttachmentInfo = GmailMapping::AttachmentInfo;

// The library's list as a plain join sorted as a whole: what the walked indexes must give row for
// row. Words are split and lowered as the store does; every filter reads the message itself.
std::vector<std::int64_t> referenceLibrary(Connection& db, const AttachmentQuery& query)
{
    // The visible parts: an inline part with a content id is left out, while an inline part
    // without one is kept.
    std::string where = "(a.is_inline = 0 OR a.content_id IS NULL)";
    std::vector<DatabaseValue> arguments;
    std::vector<std::string> terms;
    std::string current;
    // The text is lowered as a whole and then split at whitespace. "mars\nklart" gives two terms,
    // and " \t " gives none, which is the same as no text filter.
    for (const char32_t scalar : Unicode::scalars(Unicode::lowercasedRepairing(query.text))) {
        if (Unicode::isWhitespaceOrNewline(scalar)) {
            // At most eight terms count. A later word is dropped, but it is still cleared below so
            // that it cannot run into the next one.
            if (!current.empty() && terms.size() < 8) {
                terms.push_back(current);
            }
            current.clear();
        } else {
            current += Unicode::utf8(std::u32string(1, scalar));
        }
    }
    // The last word has no whitespace after it to end it, so it is added here under the same limit
    // of eight.
    if (!current.empty() && terms.size() < 8) {
        terms.push_back(current);
    }
    for (const std::string& term : terms) {
        std::string pattern = "%";
        for (const char character : term) {
            // Escapes the characters that LIKE treats specially, so "100%" becomes the pattern
            // "%100\%%". Going byte by byte does no harm, since the bytes of a longer UTF-8
            // character are never equal to an ASCII one.
            pattern += character == '\\' || character == '%' || character == '_' ? std::string{'\\', character}
                                                                                   : std::string{character};
        }
        pattern += "%";
        where += " AND (cv_lower(a.filename) LIKE ? ESCAPE '\\' OR cv_lower(m.subject) LIKE ? ESCAPE '\\' "
                 "OR cv_lower(m.from_name) LIKE ? ESCAPE '\\' OR m.from_addr LIKE ? ESCAPE '\\')";
        // Four copies for the four placeholders just added. Arguments must be appended in the same
        // order as their question marks, here and in each filter below.
        arguments.insert(arguments.end(), 4, pattern);
    }
    if (query.kind) {
        where += " AND a.kind = ?";
        arguments.emplace_back(std::string(toString(*query.kind)));
    }
    if (query.sender) {
        where += " AND m.from_addr = ? COLLATE NOCASE";
        arguments.emplace_back(*query.sender);
    }
    if (query.since) {
        where += " AND m.date >= ?";
        // Encoded in the form the column stores, so the comparison is like with like. A message
        // dated exactly at the bound is included.
        arguments.push_back(encodeColumnValue(*query.since));
    }
    if (query.accountId) {
        where += " AND m.account_id = ?";
        arguments.emplace_back(*query.accountId);
    }
    if (query.contact) {
        where += " AND m.id IN (SELECT message_id FROM message_address WHERE email = ? COLLATE NOCASE)";
        // A subquery instead of a join, so a message that holds the address more than once does
        // not repeat its attachments.
        arguments.emplace_back(*query.contact);
    }
    // Bound last, because LIMIT has the last placeholder in the statement.
    arguments.emplace_back(query.limit);
    // Newest message first, with equal dates settled by the attachment id. Without that second key
    // the order within a date would be undefined and the lists could not be compared row by row.
    Statement statement = db.prepare("SELECT a.id FROM attachment a JOIN message m ON m.id = a.message_id "
                                     "JOIN account ac ON ac.id = m.account_id WHERE "
        + where + " ORDER BY m.date DESC, a.id ASC LIMIT ?");
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        // SQLite numbers its parameters from 1, the vector from 0.
        bindValue(statement, static_cast<int>(index + 1), arguments[index]);
    }
    std::vector<std::int64_t> ids;
    while (statement.step()) {
        ids.push_back(statement.columnInt64(0));
    }
    return ids;
}

// Counts flagged messages with no attachment row at all. An inline part that the library hides
// still ends the wait for a message.
std::int64_t referencePendingCount(Connection& db)
{
    Statement statement = db.prepare("SELECT COUNT(*) FROM message m WHERE m.has_attachments = 1 "
                                     "AND NOT EXISTS (SELECT 1 FROM attachment a WHERE a.message_id = m.id)");
    statement.step();
    return statement.columnInt64(0);
}

// Dates on both sides of month and year ends, several messages on each, so that attachments of
// different messages tie on the date.
const std::array<system_clock::time_point, 6> dates{
    sys_days{2024y / 12 / 31} + 23h + 59min + 59s,
    sys_days{2025y / 1 / 1},
    sys_days{2025y / 1 / 31} + 12h,
    sys_days{2025y / 2 / 1},
    sys_days{2025y / 2 / 28} + 23h + 59min + 59s,
    sys_days{2025y / 3 / 1},
};

// Holds two accounts and 36 messages, along with the helpers that compare the store with the
// reference. The result of the body passed to write and read is handed back, which is how new ids
// reach the caller.
class AttachmentLibraryQueryTest : public ::testing::Test {
protected:
    template <class Body>
    auto write(Body&& body)
    {
        return database->writer().write(std::forward<Body>(body));
    }

    template <class Body>
    auto read(Body&& body)
    {
        return database->reader().read(std::forward<Body>(body));
    }

    void SetUp() override
    {
        first = addAccount("me@example.com");
        second = addAccount("other@example.com");
        const std::array<const char*, 4> senders{"Ann@Example.com", "ann@example.com", "bob@example.com", "ÅSA@example.se"};
        const std::array<std::optional<std::string>, 4> names{"Ann", std::nullopt, "ΟΔΟΣ Bob", "Åsa Ärlig"};
        const std::array<const char*, 5> subjects{"Faktura mars", "Re: 100% klart", "rapport_2025", "back\\slash", "Möte"};
        const std::array<const char*, 9> filenames{"faktura.pdf", "BILD.JPG", "100%.txt", "a_b.docx", "c\\d.xlsx",
            "Översikt.pptx", "arkiv.zip", "låt.mp3", "inbjudan.ics"};
        // Account, name, subject, date and filename follow the index with periods of 3, 4, 5, 6
        // and 9, so they drift against one another. The index also gives the number of parts,
        // index % 4, which makes 54 parts in all.
        for (int index = 0; index < 36; ++index) {
            Message message{.accountId = index % 3 == 0 ? second : first,
                .remoteId = "r" + std::to_string(index),
                .subject = subjects[static_cast<std::size_t>(index) % subjects.size()],
                .fromName = names[static_cast<std::size_t>(index) % names.size()],
                .fromAddr = senders[static_cast<std::size_t>(index / 2) % senders.size()],
                .cc = {EmailAddress{.address = index % 4 == 0 ? "carol@example.com" : "dave@example.com"}},
                .date = dates[static_cast<std::size_t>(index) % dates.size()],
                .hasAttachments = index % 5 == 0};
            const std::int64_t id = write([&](Connection& db) {
                insert(db, message);
                // Inserting sets the id on the record, so it is there to be returned.
                return *message.id;
            });
            messages.push_back(id);
            std::vector<AttachmentInfo> parts;
            for (int part = 0; part < index % 4; ++part) {
                // Steps five names ahead for each part: message 3 has the names 3, 8 and 4, the
                // last from 13 % 9.
                const std::size_t name = static_cast<std::size_t>(index + part * 5) % filenames.size();
                // Inline parts come both with and without a content id. Message 18 has part 0
                // inline with "cid18", which is hidden; message 11 has part 1 inline with no
                // content id, which stays visible.
                const bool isInline = (index + part) % 6 == 0;
                parts.push_back(AttachmentInfo{.partId = std::to_string(part),
                    .filename = filenames[name],
                    .mimeType = "application/octet-stream",
                    .size = 10,
                    .contentId = isInline && part % 2 == 0 ? std::optional<std::string>("cid" + std::to_string(index))
                                                           : std::nullopt,
                    .isInline = isInline});
            }
            // Five messages never have their list saved: 6, 13, 20, 27 and 34. Of these, 20 was
            // inserted with the flag set, so it is the one left pending.
            if (index % 7 != 6) {
                AttachmentStore(store).saveAttachmentInfo(id, parts);
            }
        }
    }

    std::int64_t addAccount(const std::string& email)
    {
        return write([&](Connection& db) {
            Account row{.kind = AccountKind::imap, .email = email, .color = "blue", .createdAt = dates[0]};
            insert(db, row);
            return *row.id;
        });
    }

    std::vector<AttachmentQuery> queries() const
    {
        // Starts with an empty query, so the unfiltered list is compared too.
        std::vector<AttachmentQuery> list{{}};
        for (const AttachmentKind kind : AttachmentKinds::allCases) {
            list.push_back({.kind = kind});
        }
        // The same addresses in differing case, ASCII and not, and one that matches nothing.
        for (const char* sender : {"ann@example.com", "ANN@EXAMPLE.COM", "åsa@example.se", "ÅSA@example.se", "nobody@x"}) {
            list.push_back({.sender = sender});
        }
        for (const system_clock::time_point date : dates) {
            // One second before, at and after each date, so a bound that wrongly left out its own
            // date would be noticed.
            for (const seconds shift : {-1s, 0s, 1s}) {
                list.push_back({.since = date + shift});
            }
        }
        list.push_back({.accountId = first});
        list.push_back({.accountId = second});
        list.push_back({.contact = "CAROL@example.com"});
        // Holds wildcards and backslashes alone and within words, letters beyond ASCII in both
        // cases, several words, blanks only and a text that is found nowhere.
        for (const char* text : {"fa", "FAKTURA", "%", "_", "\\", "0%", "a_b", "c\\d", "\\%", "ö", "ÖVER", "οδος", "ΟΔΟΣ",
                 "åsa", "ÅSA@", "ann@example", "bild 2025", " \t ", "mars\nklart", "zz"}) {
            list.push_back({.text = text});
        }
        list.push_back({.text = "a", .kind = AttachmentKind::pdf, .accountId = first});
        list.push_back({.kind = AttachmentKind::image, .sender = "ann@example.com", .since = dates[2]});
        list.push_back({.text = "r", .since = dates[1], .contact = "dave@example.com"});
        return list;
    }

    // Every query at full length and cut at pages that end inside runs of equal dates.
    void expectSameRowsAsTheReference()
    {
        for (AttachmentQuery query : queries()) {
            // 1000 is more than all the parts together, so it gives the full list.
            for (const std::int64_t limit : {1000, 1, 4, 7, 13}) {
                query.limit = limit;
                SCOPED_TRACE("text '" + query.text + "' limit " + std::to_string(limit));
                read([&](Connection& db) {
                    std::vector<std::int64_t> ids;
                    for (const AttachmentItem& item : AttachmentStore::attachmentLibrary(db, query)) {
                        ids.push_back(item.id());
                    }
                    // Comparing vectors checks the order as well as the ids.
                    EXPECT_EQ(ids, referenceLibrary(db, query));
                });
            }
        }
        read([](Connection& db) {
            EXPECT_EQ(AttachmentStore::attachmentInfoPendingCount(db), referencePendingCount(db));
        });
    }

    void execute(const std::string& sql)
    {
        write([&](Connection& db) { db.execute(sql); });
    }

    // Members are built in this order, and the store needs both the folder and the database, so it
    // has to come after them.
    testing::TemporaryDirectory folder;
    std::shared_ptr<AppDatabase> database = AppDatabase::inMemory();
    MailStore store{database, BlobStore(folder.path() / "blobs")};
    std::int64_t first = 0;
    std::int64_t second = 0;
    // Indexed like the loop in SetUp, so messages[7] is the id of "r7".
    std::vector<std::int64_t> messages;
};

TEST_F(AttachmentLibraryQueryTest, EveryFilterGivesTheRowsAndOrderOfTheWholeSortedJoin)
{
    // Message 20 is pending from SetUp, so the count compared below is not just zero against zero.
    read([](Connection& db) { ASSERT_GT(referencePendingCount(db), 0); });
    expectSameRowsAsTheReference();
}

// The copies on the attachment rows follow every write that changes what they copy.
TEST_F(AttachmentLibraryQueryTest, RowsFollowChangedMessagesAndPartsWhoeverWritesThem)
{
    const std::string moved = std::to_string(messages[1]);
    const std::string third = std::to_string(messages[2]);
    // Later than any date in the fixture, so this message's part has to move to the top of the
    // list.
    execute("UPDATE message SET date = '2026-01-01 00:00:00.000', subject = 'Nytt ÄMNE' WHERE id = " + moved);
    // Message 3 starts in the second account, so this changes its account, address and name
    // together, with the name becoming NULL.
    execute("UPDATE message SET from_addr = 'NEW@example.com', from_name = NULL, account_id = "
        + std::to_string(first) + " WHERE id = " + std::to_string(messages[3]));
    execute("UPDATE attachment SET filename = 'omdöpt_fil.pdf' WHERE message_id = " + third);
    // Message 4 has no parts of its own; message 5 is flagged and is left without any.
    execute("UPDATE attachment SET message_id = " + std::to_string(messages[4])
        + " WHERE message_id = " + std::to_string(messages[5]));
    expectSameRowsAsTheReference();
    for (const char* text : {"ämne", "new@", "omdöpt_"}) {
        SCOPED_TRACE(text);
        // Shows that the reference finds the new values. Otherwise two empty lists could agree and
        // prove nothing.
        EXPECT_FALSE(read([&](Connection& db) { return referenceLibrary(db, {.text = text, .limit = 10}); }).empty());
    }
}

TEST_F(AttachmentLibraryQueryTest, ThePendingCountFollowsFlagsPartListsAndDeletions)
{
    // Flagged by the server, then listed by the indexing run.
    AttachmentStore(store).markHasAttachments(first, {"r1", "r2", "r4", "r7", "r13", "r19"});
    expectSameRowsAsTheReference();
    AttachmentStore(store).saveAttachmentInfo(messages[7], {});
    // Message 13 had no list saved in SetUp, so the mark above made it pending, and this list ends
    // that.
    AttachmentStore(store).saveAttachmentInfo(messages[13], {AttachmentInfo{.partId = "9", .filename = "ny.pdf"}});
    expectSameRowsAsTheReference();
    // The last part of a flagged message goes, then the message, then a whole account.
    write([&](Connection& db) {
        // Message 1 has one part. With the flag set and that part deleted, it becomes pending
        // again.
        db.execute("UPDATE message SET has_attachments = 1 WHERE id = ?", messages[1]);
        db.execute("DELETE FROM attachment WHERE message_id = ?", messages[1]);
        // Message 10 was inserted with the flag and has two parts. Deleting both makes it pending
        // without touching the message row.
        db.execute("DELETE FROM attachment WHERE message_id = ?", messages[10]);
        db.execute("DELETE FROM message WHERE id = ?", messages[19]);
        // Message 20 has waited since SetUp, and clearing its flag must take it out of the count.
        db.execute("UPDATE message SET has_attachments = 0 WHERE id = ?", messages[20]);
    });
    expectSameRowsAsTheReference();
    // Removes the messages whose index is a multiple of 3, along with whatever they had pending.
    AccountStore(store).deleteAccount(second);
    expectSameRowsAsTheReference();
    read([](Connection& db) {
        // Looks into the pending table itself for entries whose message is gone.
        Statement orphans = db.prepare(
            "SELECT COUNT(*) FROM attachment_pending WHERE message_id NOT IN (SELECT id FROM message)");
        orphans.step();
        EXPECT_EQ(orphans.columnInt64(0), 0);
    });
}

}  // namespace
}  // namespace corvane
