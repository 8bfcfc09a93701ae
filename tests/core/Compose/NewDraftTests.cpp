/*
 * Checks how NewDraft turns a compose request into a stored draft: sender, recipients, subject,
 * threading headers, first body and copied attachments. The fixture fills a store with two
 * accounts and a parent message, hands NewDraft callbacks that stand for the server, and reads the
 * draft back through DraftStore. The callbacks record what was asked for, so a test can also tell
 * when the server was left alone. Failure cases use SQLite triggers that refuse one kind of write,
 * to show what remains after a creation that stops halfway.
 */
#include "Compose/DraftStore.h"
#include "Compose/NewDraft.h"
#include "Compose/SignatureStore.h"
#include "ComposeStoreTest.h"
#include "Ingestion/Ingestion.h"
#include "Storage/MessageStore.h"
#include "Storage/ReaderStore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace corvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Mark = FirstBody::Mark;

// Two accounts, the first with a default identity besides its own address; texts that show
// their arguments, and a server that stores a body on request and knows one attachment.
class NewDraftTest : public testing::ComposeStoreTest {
protected:
    void SetUp() override
    {
        // The true flag makes info@ the default identity. A reply is expected to come from sales@
        // or info@ depending on the parent's addresses, so the default must differ from the sales
        // identity for the tests to tell the two rules apart.
        addIdentity(work, "info@example.se", true);
        addIdentity(work, "sales@example.se");
        // The blank edges are deliberate: the expected bodies hold "Åsa Berg\nExempel AB" with the
        // leading spaces and trailing blanks gone, so trimming is checked along the way.
        SignatureStore(store).setSignature("\n  Åsa Berg\nExempel AB \n", work);
    }

    // Builds a fresh NewDraft for each call. The server callbacks capture this, so changing
    // serverBody between calls changes what the next draft sees, and the result must not outlive
    // the fixture.
    NewDraft starter()
    {
        return NewDraft(store,
            NewDraft::Texts{
                .quoteHeader =
                    [](NewDraft::TimePoint date, const std::string& sender) {
                        return "Den " + StoredForms::formatDate(date) + " skrev " + sender + ":";
                    },
                .forwardHeader =
                    [](const NewDraft::ForwardHeader& header) {
                        return "Vidarebefordrat\nFrån: " + header.from
                            + "\nDatum: " + StoredForms::formatDate(header.date) + "\nÄmne: " + header.subject
                            + "\nTill: " + header.to;
                    },
            },
            NewDraft::Server{
                .fetchBodyIfNeeded =
                    [this](const Message& message) {
                        // The id is recorded before serverBody is looked at, so a fetch that
                        // yields nothing still counts as a request.
                        fetchedBodies.push_back(*message.id);
                        if (serverBody) {
                            Ingestion(store).saveBody(*message.id, *serverBody, std::nullopt, {});
                        }
                    },
                .fetchAttachment
                = [this](const Attachment& attachment, std::int64_t accountId) -> std::optional<Bytes> {
                    // The account id goes into the record too, which lets a test see that the
                    // parent's account is asked and not the viewed one.
                    fetchedAttachments.push_back(attachment.filename + "@" + std::to_string(accountId));
                    if (attachment.filename == "på servern.txt") {
                        return toBytes("från servern");
                    }
                    return std::nullopt;
                },
            });
    }

    // The viewed account is home while the parents from parent() belong to work. A draft that
    // lands on work therefore got there through its parent, not through the preference.
    NewDraft::Request request(ComposeKind kind, std::optional<std::int64_t> parentId)
    {
        return NewDraft::Request{.kind = kind,
            .parentId = parentId,
            .accounts = accounts(),
            .preferredAccountId = home,
            .dataDirectory = folder.path()};
    }

    // The work account comes first. The test that hides it erases the first element and depends on
    // this order.
    std::vector<Account> accounts() { return {*Ingestion(store).account(work), *Ingestion(store).account(home)}; }

    // Goes through the store and back, so the tests compare what was saved rather than what was
    // built in memory. A failed creation is reported and gives an empty Draft, which avoids
    // reading an empty optional.
    Draft make(ComposeKind kind, std::optional<std::int64_t> parentId)
    {
        const auto id = starter().create(request(kind, parentId));
        EXPECT_TRUE(id);
        return id ? *DraftStore(store).draft(*id) : Draft{};
    }

    // Mail to the work account from Bo, Cc another customer and the sales identity.
    std::int64_t parent(std::string from = "bo@acme.example")
    {
        return *MessageStore(store)
                    .save(Message{.accountId = work,
                              .remoteId = "r" + std::to_string(++count),
                              .messageIdHeader = "<p1@acme.example>",
                              .references = "<root@acme.example>",
                              .subject = "Offert",
                              .fromName = "Bo Berg",
                              .fromAddr = std::move(from),
                              .to = {{"Åsa", "asa@example.se"}, {"Team; Acme", "team@acme.example"}},
                              .cc = {{std::nullopt, "Sales@Example.se"}, {"Cy", "cy@acme.example"}},
                              .date = clock->now() - 2h,
                              .snippet = "Snippet"},
                        {}, {})
                    .id;
    }

    // Reads the date back from the stored message, so the expected line has the same precision as
    // the date that creation reads.
    std::string quoteHeader(std::int64_t parentId, const std::string& sender)
    {
        return "Den " + StoredForms::formatDate(MessageStore(store).message(parentId)->date) + " skrev " + sender + ":";
    }

    std::int64_t work = addAccount("asa@example.se");
    std::int64_t home = addAccount("asa@gmail.com", AccountKind::gmail);
    // Wrapped in blanks that a quote must lose, while the empty line inside it must stay. Set it
    // to nullopt for a server that has no body.
    std::optional<std::string> serverBody = "  Hej Åsa,\n\nhär är offerten.\n\n";
    std::vector<std::int64_t> fetchedBodies;
    std::vector<std::string> fetchedAttachments;
    int count = 0;
};

TEST_F(NewDraftTest, ANewMessageStartsWithTheViewedAccountsSignature)
{
    SignatureStore(store).setSignature("Åsa privat", home);
    // A parent is passed although a new message has no use for it; the checks below show that
    // neither its account, subject nor body has an effect.
    const Draft draft = make(ComposeKind::newMessage, parent());

    EXPECT_EQ(draft.accountId, home);
    EXPECT_EQ(draft.fromEmail, "asa@gmail.com");
    EXPECT_EQ(draft.fromName, "Åsa Berg");
    EXPECT_EQ(draft.kind, ComposeKind::newMessage);
    // The parent of a new message is not even read.
    EXPECT_EQ(draft.parentMessageId, std::nullopt);
    EXPECT_TRUE(fetchedBodies.empty());
    EXPECT_EQ(draft.bodyText, "\n\n-- \nÅsa privat\n");
    EXPECT_EQ(draft.subject, "");
    EXPECT_TRUE(draft.to.empty());
    EXPECT_EQ(draft.state, Draft::State::editing);
    EXPECT_EQ(draft.bodyHtml, std::nullopt);
    EXPECT_EQ(draft.filesDirectory, std::nullopt);
    EXPECT_EQ(DraftStore(store).openDrafts().size(), 1u);
}

TEST_F(NewDraftTest, RepliesAndForwards)
{
    struct Case {
        ComposeKind kind;
        std::string from;
        std::string identity;
        std::string subject;
        std::vector<EmailAddress> to;
        std::vector<EmailAddress> cc;
        bool threaded;
    };
    const std::vector<Case> cases{
        {ComposeKind::reply, "bo@acme.example", "sales@example.se", "Re: Offert", {{"Bo Berg", "bo@acme.example"}}, {},
            true},
        {ComposeKind::replyAll, "bo@acme.example", "sales@example.se", "Re: Offert",
            {{"Bo Berg", "bo@acme.example"}, {"Team; Acme", "team@acme.example"}}, {{"Cy", "cy@acme.example"}}, true},
        // The user's own mail: its To list whole, from the identity it was sent from.
        {ComposeKind::reply, "Info@example.se", "info@example.se", "Re: Offert",
            {{"Åsa", "asa@example.se"}, {"Team; Acme", "team@acme.example"}}, {}, true},
        {ComposeKind::forward, "bo@acme.example", "sales@example.se", "Fwd: Offert", {}, {}, false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(std::string(toString(each.kind)) + " from " + each.from);
        // A new parent in each round has no body yet, so each round needs one fetch. The count
        // after the loop rests on this.
        const std::int64_t parentId = parent(each.from);
        const Draft draft = make(each.kind, parentId);
        EXPECT_EQ(draft.kind, each.kind);
        EXPECT_EQ(draft.parentMessageId, parentId);
        EXPECT_EQ(draft.accountId, work);
        EXPECT_EQ(draft.fromEmail, each.identity);
        EXPECT_EQ(draft.subject, each.subject);
        EXPECT_EQ(draft.to, each.to);
        EXPECT_EQ(draft.cc, each.cc);
        EXPECT_TRUE(draft.bcc.empty());
        EXPECT_EQ(draft.inReplyTo, each.threaded ? std::optional<std::string>("<p1@acme.example>") : std::nullopt);
        // References is the parent's own list with the parent's message id added last, in the
        // order threading expects. A forward starts a new thread and gets neither header.
        EXPECT_EQ(draft.references,
            each.threaded ? std::optional<std::string>("<root@acme.example> <p1@acme.example>") : std::nullopt);
        // A forward quotes the parent's To list but not its Cc. Its date is taken from the clock
        // instead of the store, which holds only while the test clock stands still.
        const std::string quoted = each.kind == ComposeKind::forward
            ? "Vidarebefordrat\nFrån: Bo Berg <" + each.from + ">\nDatum: " + StoredForms::formatDate(clock->now() - 2h)
                + "\nÄmne: Offert\nTill: Åsa <asa@example.se>, Team; Acme <team@acme.example>"
            : quoteHeader(parentId, "Bo Berg");
        // The order is two line breaks for typing, the signature, an empty line, the quote header,
        // an empty line and the trimmed parent text. Signature and body both lose their blank
        // edges here.
        EXPECT_EQ(draft.bodyText, "\n\n-- \nÅsa Berg\nExempel AB\n\n" + quoted + "\n\nHej Åsa,\n\nhär är offerten.");
    }
    EXPECT_EQ(fetchedBodies.size(), cases.size());
}

// Calls firstBody directly, with no draft stored, because the marks are not part of bodyText.
// Later code can only tell the signature and the quote from typed text by these runs.
TEST_F(NewDraftTest, TheFirstBodyMarksTheSignatureAndTheQuote)
{
    const std::optional<Message> message = MessageStore(store).message(parent());
    const FirstBody reply = starter().firstBody(ComposeKind::reply, " Åsa \n", message, " Text \n");
    // The line break that ends the signature is outside its mark, as is the empty line after it.
    // Joined, the runs read "\n\n-- \nÅsa\n\n" and then the quote. The split into runs is compared
    // as well, so merging the two single breaks would fail here.
    EXPECT_EQ(reply.runs,
        (std::vector<FirstBody::Run>{{"\n\n", Mark::none}, {"-- \nÅsa", Mark::signature}, {"\n", Mark::none},
            {"\n", Mark::none}, {quoteHeader(*message->id, "Bo Berg") + "\n\nText", Mark::quote}}));

    // A blank signature leaves no block and no line after it.
    const FirstBody unsigned_ = starter().firstBody(ComposeKind::reply, " \n\t", message, "");
    EXPECT_EQ(unsigned_.runs,
        (std::vector<FirstBody::Run>{
            {"\n\n", Mark::none}, {"\n", Mark::none}, {quoteHeader(*message->id, "Bo Berg") + "\n\n", Mark::quote}}));
    EXPECT_EQ(starter().firstBody(ComposeKind::newMessage, "", std::nullopt, "").text(), "\n\n");
}

TEST_F(NewDraftTest, AQuoteUsesWhatTheStoreHas)
{
    // No body on the server either: the snippet stands in.
    serverBody = std::nullopt;
    // Saved after serverBody is cleared, since the callback reads that member when the draft is
    // made.
    const std::int64_t parentId = parent();
    EXPECT_TRUE(
        make(ComposeKind::reply, parentId).bodyText.ends_with(quoteHeader(parentId, "Bo Berg") + "\n\nSnippet"));

    // Neither: the header and the blank line alone. A sender without a name shows its address.
    write([&](Connection& db) {
        // Creation only reads the parent through the store, so changing the row is enough. The
        // body is cleared as well, to leave no source of quoted text.
        db.execute("UPDATE message SET snippet = '', from_name = NULL, body_blob = NULL WHERE id = ?", parentId);
    });
    EXPECT_TRUE(
        make(ComposeKind::reply, parentId).bodyText.ends_with(quoteHeader(parentId, "bo@acme.example") + "\n\n"));
}

TEST_F(NewDraftTest, WithoutAParentOrASenderThereIsNoDraftOrAnEmptyOne)
{
    // A parent id that matches no message stops the creation, while a reply with no parent id at
    // all still gives a draft.
    EXPECT_EQ(starter().create(request(ComposeKind::reply, 404)), std::nullopt);

    const Draft empty = make(ComposeKind::reply, std::nullopt);
    EXPECT_EQ(empty.kind, ComposeKind::reply);
    EXPECT_EQ(empty.subject, "");
    EXPECT_TRUE(empty.to.empty());
    EXPECT_EQ(empty.parentMessageId, std::nullopt);
    // The viewed account, which has no signature.
    EXPECT_EQ(empty.accountId, home);
    EXPECT_EQ(empty.bodyText, "\n\n");

    // With both accounts paused there is nobody to send from, and creation gives nothing even
    // though the preferred account is in the list.
    NewDraft::Request none = request(ComposeKind::newMessage, std::nullopt);
    for (Account& account : none.accounts) {
        account.status = AccountStatus::paused;
    }
    EXPECT_EQ(starter().create(none), std::nullopt);
    // The one open draft is the empty reply above. The two refused requests left no row behind.
    EXPECT_EQ(DraftStore(store).openDrafts().size(), 1u);
}

TEST_F(NewDraftTest, AReplyToAnAccountNoLongerShownStartsFromTheViewedOne)
{
    const std::int64_t parentId = parent();
    NewDraft::Request reply = request(ComposeKind::reply, parentId);
    // Removes the work account, which owns the parent. The message itself stays in the store, so
    // it can still be quoted and answered from home.
    reply.accounts.erase(reply.accounts.begin());
    const auto id = starter().create(reply);
    ASSERT_TRUE(id);
    const Draft draft = *DraftStore(store).draft(*id);
    EXPECT_EQ(draft.accountId, home);
    EXPECT_EQ(draft.to, (std::vector<EmailAddress>{{"Bo Berg", "bo@acme.example"}}));
    EXPECT_NE(draft.bodyText.find(quoteHeader(parentId, "Bo Berg")), std::string::npos);
}

TEST_F(NewDraftTest, ControlCharactersOfTheParentNeverReachTheDraftsHeaders)
{
    const std::int64_t parentId = parent();
    write([&](Connection& db) {
        // A line break in a header value would start a new header when the mail is written. Here
        // \r\n becomes a single space, so the text after it stays part of the subject, and the
        // same goes for the sender's name.
        db.execute("UPDATE message SET subject = ?, from_name = ? WHERE id = ?", "Offert\r\nBcc: evil@x.example",
            "Bo\nBerg", parentId);
    });
    const Draft draft = make(ComposeKind::reply, parentId);
    EXPECT_EQ(draft.subject, "Re: Offert Bcc: evil@x.example");
    EXPECT_EQ(draft.to, (std::vector<EmailAddress>{{"Bo Berg", "bo@acme.example"}}));
}

// Covers the three ways an attachment can go: copied from stored bytes, fetched from the server
// first, or left out. Files end up as drafts/<draft folder>/<attachment folder>/<filename>, which
// is what keeps two files of the same name apart.
TEST_F(NewDraftTest, AForwardCopiesItsAttachmentsIntoItsOwnFolder)
{
    const std::int64_t parentId = parent();
    write([&](Connection& db) {
        // Parts 1 and 3 share a filename. Part 2 is inline with a content id and is expected to be
        // left out, while part 6 is inline without one, so no HTML could refer to it and it is
        // copied as an ordinary file.
        for (const auto& [part, name, contentId, isInline] :
            std::vector<std::tuple<std::string, std::string, std::optional<std::string>, bool>>{
                {"1", "rapport.pdf", std::nullopt, false}, {"2", "logo.png", "logo@acme.example", true},
                {"3", "rapport.pdf", std::nullopt, false}, {"4", "på servern.txt", std::nullopt, false},
                {"5", "borta.txt", std::nullopt, false}, {"6", "inline utan id.png", std::nullopt, true}}) {
            Attachment attachment{.messageId = parentId,
                .partId = part,
                .filename = name,
                .mimeType = name.ends_with(".pdf") ? "application/pdf" : "image/png",
                .contentId = contentId,
                .isInline = isInline};
            insert(db, attachment);
        }
    });
    // Indexes follow the insertion order, so rows[5] is the inline image without an id. Rows 3 and
    // 4 get no bytes and must be asked for from the server.
    const auto rows = ReaderStore(store).attachments(parentId);
    ReaderStore(store).saveAttachmentData(*rows[0].id, toBytes("%PDF första"));
    ReaderStore(store).saveAttachmentData(*rows[1].id, toBytes("PNG logga"));
    ReaderStore(store).saveAttachmentData(*rows[2].id, toBytes("%PDF andra"));
    ReaderStore(store).saveAttachmentData(*rows[5].id, toBytes("PNG inline"));

    const Draft draft = make(ComposeKind::forward, parentId);

    ASSERT_TRUE(draft.filesDirectory);
    const fs::path own(*draft.filesDirectory);
    EXPECT_EQ(own.parent_path(), folder.path() / "drafts");
    // The folder has a name of its own, 36 characters of capital hex digits and hyphens, and not
    // the draft's row id.
    EXPECT_TRUE(std::regex_match(own.filename().string(), std::regex("[0-9A-F-]{36}")));
    std::vector<std::string> names;
    std::vector<std::string> contents;
    for (const DraftAttachment& attachment : draft.attachments) {
        names.push_back(attachment.filename);
        EXPECT_EQ(attachment.contentId, std::nullopt);
        const fs::path file(attachment.path);
        // Two steps up from the file is the draft's folder; the level between belongs to the
        // single attachment.
        EXPECT_EQ(file.parent_path().parent_path(), own);
        std::ifstream in(file, std::ios::binary);
        contents.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // The recorded size must match the bytes on disk, including those that came from the
        // server.
        EXPECT_EQ(attachment.size, static_cast<std::int64_t>(contents.back().size()));
    }
    // Not the inline logo, and nothing for bytes neither the store nor the server has.
    EXPECT_EQ(names, (std::vector<std::string>{"rapport.pdf", "rapport.pdf", "på servern.txt", "inline utan id.png"}));
    // The order shows that each copy has its own source's bytes: the two files named rapport.pdf
    // must not have overwritten each other.
    EXPECT_EQ(contents, (std::vector<std::string>{"%PDF första", "%PDF andra", "från servern", "PNG inline"}));
    EXPECT_NE(draft.attachments[0].path, draft.attachments[1].path);
    EXPECT_NE(draft.attachments[0].id, draft.attachments[1].id);
    // Files with stored bytes cause no request. borta.txt is asked for once, gets nothing and is
    // dropped without stopping the forward.
    EXPECT_EQ(fetchedAttachments,
        (std::vector<std::string>{"på servern.txt@" + std::to_string(work), "borta.txt@" + std::to_string(work)}));
}

TEST_F(NewDraftTest, AForwardWithoutADataFolderHasNoFiles)
{
    NewDraft::Request forward = request(ComposeKind::forward, parent());
    // Without a data directory there is nowhere to put copies, yet the draft itself is still
    // created.
    forward.dataDirectory = std::nullopt;
    const auto id = starter().create(forward);
    ASSERT_TRUE(id);
    EXPECT_EQ(DraftStore(store).draft(*id)->filesDirectory, std::nullopt);
    EXPECT_FALSE(fs::exists(folder.path() / "drafts"));

    // A forward of a message without attachments still gets its folder.
    const Draft bare = make(ComposeKind::forward, parent());
    ASSERT_TRUE(bare.filesDirectory);
    EXPECT_TRUE(fs::is_directory(*bare.filesDirectory));
    EXPECT_TRUE(bare.attachments.empty());
}

// The trigger refuses only updates of the attachments column, so the draft row is inserted first
// and the later step that records the copied files fails. Creation must then remove those copies,
// as no row refers to them.
TEST_F(NewDraftTest, AForwardWhoseFilesCannotBeRecordedLeavesNoCopies)
{
    const std::int64_t parentId = parent();
    write([&](Connection& db) {
        Attachment attachment{.messageId = parentId, .partId = "1", .filename = "a.pdf", .mimeType = "application/pdf"};
        insert(db, attachment);
        db.execute("CREATE TEMP TRIGGER refuse BEFORE UPDATE OF attachments ON draft "
                   "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    });
    ReaderStore(store).saveAttachmentData(*ReaderStore(store).attachments(parentId).at(0).id, toBytes("%PDF"));

    EXPECT_EQ(starter().create(request(ComposeKind::forward, parentId)), std::nullopt);
    // The row stays, editing, as the user will find it among the drafts.
    EXPECT_EQ(DraftStore(store).openDrafts().size(), 1u);
    // The drafts folder itself remains; what must be gone is the draft's own folder inside it,
    // along with the copied file.
    EXPECT_TRUE(fs::is_empty(folder.path() / "drafts"));
}

TEST_F(NewDraftTest, AFailureToStoreIsLoggedAndGivesNothing)
{
    write([](Connection& db) {
        // Refuses the insert itself, an earlier failure than the one above, so here not even a row
        // is left. The error must come back as nullopt and not as an exception.
        db.execute("CREATE TEMP TRIGGER refuse BEFORE INSERT ON draft BEGIN SELECT RAISE(ABORT, 'refused'); END");
    });
    EXPECT_EQ(starter().create(request(ComposeKind::reply, parent())), std::nullopt);
    EXPECT_EQ(integer("SELECT count(*) FROM draft"), 0);
}

}  // namespace
}  // namespace corvane
