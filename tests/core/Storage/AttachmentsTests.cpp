/*
 * Exercises the attachment store on small sets of messages: saving part lists, the has-attachments
 * flag, the pending state, the library's search and filters, and the lists by sender and by
 * thread. The fixture writes accounts and messages straight into an in-memory database, while part
 * lists mostly go through saveAttachmentInfo. That call creates the attachment rows, sets the
 * message's flag and ends its pending state, and most tests read back one of these effects. File
 * contents are saved separately through ReaderStore.
 */
#include "Coding/StoredForms.h"
#include "Storage/AppDatabase.h"
#include "Storage/AttachmentStore.h"
#include "Storage/MailStore.h"
#include "Storage/MessageStore.h"
#include "Storage/ReaderStore.h"
#include "Storage/Records.h"
#include "TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace corvane {
namespace {

using namespace std::chrono;
using AttachmentInfo = GmailMapping::AttachmentInfo;

// The base date. Tests add hours or minutes to it when the order by date matters, and leave it
// alone when dates should tie.
const system_clock::time_point march1 = sys_days{2025y / 3 / 1} + 9h;

// The defaults describe a visible PDF: not inline and without a content id. Tests spell out just
// what differs.
AttachmentInfo part(const std::string& partId, const std::string& filename, bool isInline = false,
    std::optional<std::string> contentId = std::nullopt, const std::string& mimeType = "application/pdf")
{
    return AttachmentInfo{.partId = partId,
        .filename = filename,
        .mimeType = mimeType,
        .size = 100,
        .contentId = std::move(contentId),
        .isInline = isInline};
}

// Gives each test a database of its own with one account. The helpers write records directly and
// read results through the stores, so a test shows just the values it is about.
class AttachmentsTest : public ::testing::Test {
protected:
    testing::TemporaryDirectory folder;
    std::shared_ptr<AppDatabase> database = AppDatabase::inMemory();
    MailStore store{database, BlobStore(folder.path() / "blobs")};
    // Its initializer already writes to the database, so this member has to be declared after it.
    std::int64_t account = addAccount("me@example.com", "blue");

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

    std::int64_t addAccount(const std::string& email, const std::string& color)
    {
        return write([&](Connection& db) {
            Account row{.kind = AccountKind::imap, .email = email, .color = color, .createdAt = march1};
            insert(db, row);
            return *row.id;
        });
    }

    // Fills in what the caller left out: account 0 becomes the fixture's account, and an empty
    // remote id becomes "r1", "r2" and so on, so messages of one account do not clash. The message
    // is taken by value, because inserting sets its id.
    std::int64_t addMessage(Message message)
    {
        if (message.accountId == 0) {
            message.accountId = account;
        }
        if (message.remoteId.empty()) {
            message.remoteId = "r" + std::to_string(++messageNumber_);
        }
        return write([&](Connection& db) {
            insert(db, message);
            return *message.id;
        });
    }

    // Gives the message the sender name "Ann" whatever the address, which matters where tests look
    // at names.
    std::int64_t addMessage(const std::string& subject, const std::string& fromAddr,
        system_clock::time_point date = march1, bool hasAttachments = false)
    {
        return addMessage(Message{.subject = subject,
            .fromName = "Ann",
            .fromAddr = fromAddr,
            .date = date,
            .hasAttachments = hasAttachments});
    }

    // A limit of 0 is replaced by 1000, more than any of these tests stores, so such a query gives
    // the full list.
    std::vector<AttachmentItem> library(AttachmentQuery query)
    {
        if (query.limit == 0) {
            query.limit = 1000;
        }
        return read([&](Connection& db) { return AttachmentStore::attachmentLibrary(db, query); });
    }

    // Keeps the order of the library's list. Tests that care only about which names match sort the
    // result themselves.
    std::vector<std::string> libraryNames(const std::string& text)
    {
        std::vector<std::string> names;
        for (const AttachmentItem& item : library(AttachmentQuery{.text = text})) {
            names.push_back(item.attachment.filename);
        }
        return names;
    }

    std::int64_t pendingCount()
    {
        return read([](Connection& db) { return AttachmentStore::attachmentInfoPendingCount(db); });
    }

    // The message must exist, since the result of the lookup is dereferenced without a check.
    bool hasAttachments(std::int64_t messageId) { return MessageStore(store).message(messageId)->hasAttachments; }

    // Reads the column's raw text, so a test sees what was stored and not how it is read back into
    // an AttachmentKind.
    std::string storedKind(std::int64_t attachmentId)
    {
        return read([&](Connection& db) {
            Statement statement = db.prepare("SELECT kind FROM attachment WHERE id = ?");
            statement.bind(1, attachmentId);
            statement.step();
            return statement.columnText(0);
        });
    }

private:
    int messageNumber_ = 0;
};

TEST_F(AttachmentsTest, SavedPartsAreDecodedClassifiedAndQuarantinedWithBareContentIds)
{
    // Added without the flag, so finding it set at the end shows that saving the parts set it.
    const std::int64_t message = addMessage("Invoice", "ann@example.com");
    AttachmentStore(store).saveAttachmentInfo(message,
        {part("1", "=?UTF-8?B?UmFwcG9ydC54bHN4?=", false, std::nullopt, "application/octet-stream"),
            part("2", "logo.png", true, " <logo@example.com> ", "image/png")});

    const std::vector<Attachment> rows = ReaderStore(store).attachments(message);
    ASSERT_EQ(rows.size(), 2u);
    // The name arrives as an encoded word and is stored decoded.
    EXPECT_EQ(rows[0].filename, "Rapport.xlsx");
    // The MIME type given was the general application/octet-stream, so the kind must come from the
    // decoded name's extension.
    EXPECT_EQ(storedKind(*rows[0].id), "spreadsheet");
    EXPECT_TRUE(rows[0].quarantined);
    // Saving the part list records what the message holds. The contents come later, so there is no
    // blob yet.
    EXPECT_FALSE(rows[0].blob);
    // Both the surrounding blanks and the angle brackets are taken off the content id.
    EXPECT_EQ(rows[1].contentId, "logo@example.com");
    EXPECT_EQ(storedKind(*rows[1].id), "image");
    EXPECT_TRUE(hasAttachments(message));
}

TEST_F(AttachmentsTest, ExistingRowsStayAsTheyAreWhenPartsArriveAgain)
{
    const std::int64_t message = addMessage("Invoice", "ann@example.com");
    // Two parts share the id "1" within one list. The first one wins, and the second adds no row.
    AttachmentStore(store).saveAttachmentInfo(message, {part("1", "a.pdf"), part("1", "duplicate.pdf")});
    const Attachment first = ReaderStore(store).attachments(message).at(0);
    // Gives the row some contents, so the test can see that they outlive the next list.
    ReaderStore(store).saveAttachmentData(*first.id, toBytes("pdf bytes"));

    // Part "1" is known and comes with a new name, part "2" is new. Only the second may change
    // anything.
    AttachmentStore(store).saveAttachmentInfo(message, {part("1", "renamed.zip"), part("2", "b.pdf")});

    const std::vector<Attachment> rows = ReaderStore(store).attachments(message);
    // Two rows in all, from four parts sent: the repeat within the first list and the renamed part
    // in the second add none.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].filename, "a.pdf");
    EXPECT_TRUE(rows[0].blob);
    // The kind stays as first stored too, although the name sent later ended in .zip.
    EXPECT_EQ(storedKind(*rows[0].id), "pdf");
    EXPECT_EQ(rows[1].filename, "b.pdf");
}

TEST_F(AttachmentsTest, TheFlagFollowsTheVisiblePartsOfTheWholeList)
{
    struct Case {
        const char* name;
        std::vector<AttachmentInfo> parts;
        bool expected;
    };
    // A part counts as visible unless it is inline and has a content id. "< >" is empty once its
    // brackets and blank are gone, so it counts as no content id and the part is visible. In the
    // last case one visible part is enough, whatever the others are.
    const std::vector<Case> cases{
        {"empty list", {}, false},
        {"inline with content id", {part("1", "a.png", true, "<a@x>"), part("2", "b.png", true, "b@x")}, false},
        {"inline without content id", {part("1", "a.png", true)}, true},
        {"inline whose content id is only brackets", {part("1", "a.png", true, "< >")}, true},
        {"not inline", {part("1", "a.png", true, "a@x"), part("2", "c.pdf")}, true},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Each message starts with the flag set, so the cases that expect false show that saving
        // clears it.
        const std::int64_t message = addMessage(testCase.name, "ann@example.com", march1, true);
        AttachmentStore(store).saveAttachmentInfo(message, testCase.parts);
        EXPECT_EQ(hasAttachments(message), testCase.expected);
        // Hidden parts get their rows as well; they only have no say in the flag.
        EXPECT_EQ(ReaderStore(store).attachments(message).size(), testCase.parts.size());
    }
}

TEST_F(AttachmentsTest, AnEmptyListEndsThePendingStateAndAMissingMessageIsNoError)
{
    // Inserted from oldest to newest, so the expected newest-first order cannot come from the
    // order of insertion.
    const std::int64_t older = addMessage("older", "ann@example.com", march1, true);
    const std::int64_t newer = addMessage("newer", "ann@example.com", march1 + 1h, true);
    const std::int64_t newest = addMessage("newest", "ann@example.com", march1 + 2h, true);
    addMessage("plain", "ann@example.com", march1 + 3h, false);
    const std::int64_t other = addAccount("other@example.com", "red");
    addMessage(
        Message{.accountId = other, .subject = "elsewhere", .fromAddr = "x@y", .date = march1, .hasAttachments = true});

    const auto ids = [](const std::vector<Message>& messages) {
        std::vector<std::int64_t> result;
        for (const Message& message : messages) {
            result.push_back(*message.id);
        }
        return result;
    };
    // The unflagged message and the one in the other account are both left out.
    EXPECT_EQ(ids(AttachmentStore(store).messagesNeedingAttachmentInfo(account, 10, {})),
        (std::vector{newest, newer, older}));
    // The excluded message does not use up the limit: with the newest left out, a limit of 2 still
    // gives two messages.
    EXPECT_EQ(
        ids(AttachmentStore(store).messagesNeedingAttachmentInfo(account, 2, {newest})), (std::vector{newer, older}));
    // This count spans all accounts: three messages here and one in the other.
    EXPECT_EQ(pendingCount(), 4);

    // An empty list is an answer too. It leaves no row behind, so the cleared flag is what ends
    // the wait.
    AttachmentStore(store).saveAttachmentInfo(newest, {});
    AttachmentStore(store).saveAttachmentInfo(newer, {part("1", "a.pdf")});
    EXPECT_EQ(ids(AttachmentStore(store).messagesNeedingAttachmentInfo(account, 10, {})), (std::vector{older}));
    // The oldest message and the one in the other account remain.
    EXPECT_EQ(pendingCount(), 2);

    // No message has this id. The list is dropped without an error, as can be needed when a
    // message is deleted before its list arrives.
    EXPECT_NO_THROW(AttachmentStore(store).saveAttachmentInfo(987654, {part("1", "a.pdf")}));
    // The single row is a.pdf of the message saved before, so the call for the missing message
    // wrote nothing.
    EXPECT_EQ(read([](Connection& db) { return fetchAll<Attachment>(db).size(); }), 1u);
}

TEST_F(AttachmentsTest, MarkingReachesEveryChunkButOnlyHeaderOnlyMessagesOfTheAccount)
{
    std::vector<std::string> remoteIds;
    // All inserts share one write, which is far quicker than 1201 separate ones.
    write([&](Connection& db) {
        for (int index = 0; index < 1201; ++index) {
            Message message{.accountId = account, .remoteId = "m" + std::to_string(index), .date = march1};
            insert(db, message);
            remoteIds.push_back(message.remoteId);
        }
    });
    // The bodies of this message and the next are already fetched, in full or in part. Both are
    // named in the list below, yet marking must pass them over.
    const std::int64_t fetched
        = addMessage(Message{.remoteId = "fetched", .date = march1, .bodyState = BodyState::full});
    const std::int64_t partial
        = addMessage(Message{.remoteId = "partial", .date = march1, .bodyState = BodyState::partial});
    const std::int64_t other = addAccount("other@example.com", "red");
    // Has the same remote id, "m0", as a message of the first account, so marking by remote id
    // alone would reach it as well.
    const std::int64_t foreign = addMessage(Message{.accountId = other, .remoteId = "m0", .date = march1});
    remoteIds.insert(remoteIds.end(), {"fetched", "partial"});

    AttachmentStore(store).markHasAttachments(account, remoteIds);

    EXPECT_EQ(read([&](Connection& db) {
        Statement statement = db.prepare("SELECT COUNT(*) FROM message WHERE account_id = ? AND has_attachments = 1");
        statement.bind(1, account);
        statement.step();
        // 1201 is the number of header-only messages. The fetched and the partial one belong to
        // the same account and would raise it to 1203.
        return statement.columnInt64(0);
    }),
        1201);
    EXPECT_FALSE(hasAttachments(fetched));
    EXPECT_FALSE(hasAttachments(partial));
    EXPECT_FALSE(hasAttachments(foreign));
    // An empty list must not end in an error.
    EXPECT_NO_THROW(AttachmentStore(store).markHasAttachments(account, {}));
}

TEST_F(AttachmentsTest, SearchTermsMatchLiterallyWithWildcardsAndBackslashesTakenAsThemselves)
{
    // The subject and the sender are searched as well, so none of the terms in the table may occur
    // in them, or all seven parts would match.
    const std::int64_t message = addMessage("Quarterly", "ann@example.com");
    // The names come in pairs that a wildcard would confuse. Taken as a LIKE pattern, "t_2" would
    // also match "report-2024.pdf", and "100%" would also match "1000.txt".
    AttachmentStore(store).saveAttachmentInfo(message,
        {part("1", "report_2024.pdf"), part("2", "report-2024.pdf"), part("3", "100%.txt"), part("4", "1000.txt"),
            part("5", "back\\slash.doc"), part("6", "backslash.doc"), part("7", "Årsrapport.pdf")});
    struct Case {
        const char* text;
        std::vector<std::string> expected;
    };
    // "\\%" finds nothing, since no name has a backslash followed by a percent sign. Runs of
    // blanks around and between words are ignored, and both words must then occur, in whatever
    // order.
    const std::vector<Case> cases{
        {"_", {"report_2024.pdf"}},
        {"t_2", {"report_2024.pdf"}},
        {"%", {"100%.txt"}},
        {"100%", {"100%.txt"}},
        {"0%.", {"100%.txt"}},
        {"\\", {"back\\slash.doc"}},
        {"k\\s", {"back\\slash.doc"}},
        {"\\%", {}},
        {"  report   2024.pdf ", {"report_2024.pdf", "report-2024.pdf"}},
        {"ÅRSRAPPORT", {"Årsrapport.pdf"}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.text);
        std::vector<std::string> names = libraryNames(testCase.text);
        // Both sides are sorted because this test is about which parts match and not about their
        // order.
        std::sort(names.begin(), names.end());
        std::vector<std::string> expected = testCase.expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names, expected);
    }
    // Eight terms that all occur select the part; a ninth that occurs nowhere is ignored.
    EXPECT_EQ(libraryNames("r e p o t 2 0 4 zzz"), (std::vector<std::string>{"report_2024.pdf", "report-2024.pdf"}));
}

TEST_F(AttachmentsTest, SearchTextAlsoMatchesSubjectSenderNameAndAddress)
{
    // The words searched for below do not occur in the file name, so each match must come from the
    // message.
    const std::int64_t message = addMessage(Message{
        .subject = "Kvartalsrapport Öst", .fromName = "Örjan Berg", .fromAddr = "Orjan@Example.com", .date = march1});
    AttachmentStore(store).saveAttachmentInfo(message, {part("1", "a.pdf")});
    // The last text takes one word from the subject and the other from the sender's name: words
    // need not match in the same field.
    for (const char* text : {"öst", "ÖRJAN", "orjan@example", "kvartal örjan"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(libraryNames(text), std::vector<std::string>{"a.pdf"});
    }
    EXPECT_TRUE(libraryNames("väst").empty());
}

TEST_F(AttachmentsTest, FiltersNarrowTheVisibleAttachmentsNewestFirst)
{
    const std::int64_t other = addAccount("other@example.com", "red");
    const std::int64_t fromAnn = addMessage("one", "ann@example.com", march1);
    const std::int64_t fromBob = addMessage(Message{.subject = "two",
        .fromAddr = "bob@example.com",
        .cc = {EmailAddress{.address = "carol@example.com"}},
        .date = march1 + 24h});
    const std::int64_t elsewhere = addMessage(
        Message{.accountId = other, .subject = "three", .fromAddr = "ANN@example.com", .date = march1 + 48h});
    // b.pdf is saved ahead of a.png, so that the order within one message can be told from an
    // order by name.
    AttachmentStore(store).saveAttachmentInfo(fromAnn,
        {part("1", "b.pdf"), part("2", "a.png", false, std::nullopt, "image/png"),
            part("3", "inline.png", true, "i@x", "image/png")});
    AttachmentStore(store).saveAttachmentInfo(fromBob, {part("1", "c.zip", false, std::nullopt, "application/zip")});
    AttachmentStore(store).saveAttachmentInfo(elsewhere, {part("1", "d.pdf")});

    const auto names = [&](AttachmentQuery query) {
        std::vector<std::string> result;
        for (const AttachmentItem& item : library(query)) {
            result.push_back(item.attachment.filename);
        }
        return result;
    };
    using Names = std::vector<std::string>;
    // The newest message comes first, and parts of one message follow in the order they were
    // saved. inline.png is hidden.
    EXPECT_EQ(names({}), (Names{"d.pdf", "c.zip", "b.pdf", "a.png"}));
    EXPECT_EQ(names({.kind = AttachmentKind::pdf}), (Names{"d.pdf", "b.pdf"}));
    // The sender filter ignores ASCII case and reaches across accounts.
    EXPECT_EQ(names({.sender = "Ann@Example.com"}), (Names{"d.pdf", "b.pdf", "a.png"}));
    // c.zip is dated exactly at the bound and is included.
    EXPECT_EQ(names({.since = march1 + 24h}), (Names{"d.pdf", "c.zip"}));
    EXPECT_EQ(names({.accountId = account}), (Names{"c.zip", "b.pdf", "a.png"}));
    // Matches the message through its cc address, again without regard to case.
    EXPECT_EQ(names({.contact = "CAROL@example.com"}), (Names{"c.zip"}));
    EXPECT_EQ(names({.limit = 2}), (Names{"d.pdf", "c.zip"}));

    const AttachmentItem item = library({.accountId = other}).at(0);
    EXPECT_EQ(item.accountId, other);
    EXPECT_EQ(item.accountColor, "red");
    EXPECT_EQ(item.senderAddress, "ANN@example.com");
    // This message has no sender name, so the address is shown in its place.
    EXPECT_EQ(item.senderDisplay(), "ANN@example.com");
    EXPECT_EQ(item.subject, "three");
    EXPECT_EQ(item.date, march1 + 48h);
    EXPECT_EQ(item.kind, AttachmentKind::pdf);
    EXPECT_FALSE(item.isDownloaded);
    EXPECT_EQ(item.id(), *item.attachment.id);

    ReaderStore(store).saveAttachmentData(*item.attachment.id, toBytes("%PDF"));
    // The flag follows the contents: it was false above and is true once the data has been saved.
    EXPECT_TRUE(library({.accountId = other}).at(0).isDownloaded);
}

TEST_F(AttachmentsTest, AnUnknownStoredKindReadsAsOther)
{
    const std::int64_t message = addMessage("one", "ann@example.com");
    AttachmentStore(store).saveAttachmentInfo(message, {part("1", "b.pdf")});
    // Written by direct SQL, since the store would not choose such a kind.
    write([](Connection& db) { db.execute("UPDATE attachment SET kind = 'hologram'"); });
    // Reading falls back to other instead of failing, so one odd row does not break the list.
    EXPECT_EQ(library({}).at(0).kind, AttachmentKind::other);
}

TEST_F(AttachmentsTest, SendersGroupAddressesByCaseAndCountVisibleRows)
{
    const std::int64_t first
        = addMessage(Message{.subject = "1", .fromName = "Ann", .fromAddr = "Ann@Example.com", .date = march1});
    // Same address as the first message in another case, on the same date but with another name,
    // so the two have to be merged and one name chosen.
    const std::int64_t second
        = addMessage(Message{.subject = "2", .fromName = "Ann B", .fromAddr = "ann@example.com", .date = march1});
    const std::int64_t bob = addMessage("3", "bob@example.com");
    const std::int64_t carl = addMessage("4", "carl@example.com");
    // Has a visible part but an empty address, so it has no place among the senders.
    const std::int64_t nobody = addMessage("5", "");
    AttachmentStore(store).saveAttachmentInfo(first, {part("1", "a.pdf"), part("2", "i.png", true, "i@x")});
    AttachmentStore(store).saveAttachmentInfo(second, {part("1", "b.pdf"), part("2", "c.pdf")});
    AttachmentStore(store).saveAttachmentInfo(bob, {part("1", "d.pdf")});
    AttachmentStore(store).saveAttachmentInfo(carl, {part("1", "e.pdf")});
    AttachmentStore(store).saveAttachmentInfo(nobody, {part("1", "f.pdf")});

    const auto senders = read([](Connection& db) { return AttachmentStore::attachmentSenders(db, 200); });
    // The first sender's count of 3 is one visible part of the first message plus two of the
    // second, since i.png is hidden. The address is given in lower case with the second message's
    // name. The other two tie on a count of 1 and come in order of address.
    EXPECT_EQ(senders,
        (std::vector<AttachmentSender>{
            {"ann@example.com", "Ann B", 3}, {"bob@example.com", "Ann", 1}, {"carl@example.com", "Ann", 1}}));
    // The limit cuts the list of three to two.
    EXPECT_EQ(read([](Connection& db) { return AttachmentStore::attachmentSenders(db, 2); }).size(), 2u);
    // Without a name the address is displayed.
    EXPECT_EQ((AttachmentSender{"x@y", "", 1}).display(), "x@y");
}

TEST_F(AttachmentsTest, VisibleAttachmentsAreSortedWithinEachChunkOf500)
{
    std::vector<std::int64_t> ids;
    write([&](Connection& db) {
        // 600 messages make one full chunk of 500 and a second of 100.
        for (int index = 0; index < 600; ++index) {
            // Dates fall as the ids rise, so each chunk's date order reverses the given order.
            Message message{
                .accountId = account, .remoteId = "m" + std::to_string(index), .date = march1 - minutes(index)};
            insert(db, message);
            ids.push_back(*message.id);
            Attachment file{.messageId = *message.id, .partId = "1", .filename = std::to_string(index)};
            insert(db, file);
            // Inline with a content id, so each message adds one hidden row that must not be
            // returned.
            Attachment image{
                .messageId = *message.id, .partId = "2", .filename = "img", .contentId = "c", .isInline = true};
            insert(db, image);
        }
    });

    const std::vector<Attachment> rows = AttachmentStore(store).visibleAttachments(ids);
    ASSERT_EQ(rows.size(), 600u);
    // Within the first chunk the oldest date comes first, and that is the last id given, number
    // 499.
    EXPECT_EQ(rows[0].filename, "499");
    EXPECT_EQ(rows[499].filename, "0");
    // The second chunk starts over with its own oldest, number 599. That is the oldest of all, yet
    // it stands after the first 500 because the chunks are not sorted together.
    EXPECT_EQ(rows[500].filename, "599");
    EXPECT_EQ(rows[599].filename, "500");
    // No ids give no rows, and no error.
    EXPECT_TRUE(AttachmentStore(store).visibleAttachments({}).empty());
}

TEST_F(AttachmentsTest, ThreadMessagesComeInDateOrder)
{
    const std::int64_t thread = write([&](Connection& db) {
        MailThread row{.accountId = account, .subjectNorm = "hello", .lastDate = march1};
        insert(db, row);
        return *row.id;
    });
    // The later message is inserted first, so the order by id is the reverse of the order by date.
    const std::int64_t later = addMessage(Message{.threadId = thread, .subject = "re", .date = march1 + 1h});
    const std::int64_t earlier = addMessage(Message{.threadId = thread, .subject = "hello", .date = march1});
    const std::int64_t alone = addMessage("alone", "ann@example.com");

    const auto ids = [](const std::vector<Message>& messages) {
        std::vector<std::int64_t> result;
        for (const Message& message : messages) {
            result.push_back(*message.id);
        }
        return result;
    };
    EXPECT_EQ(ids(AttachmentStore(store).threadMessages(later)), (std::vector{earlier, later}));
    // A message without a thread gives a list of just itself.
    EXPECT_EQ(ids(AttachmentStore(store).threadMessages(alone)), (std::vector{alone}));
    // An id that no message has gives an empty list.
    EXPECT_TRUE(AttachmentStore(store).threadMessages(424242).empty());
}

}  // namespace
}  // namespace corvane
