// The unsubscribe log, the stored header values and the unsubscribe mail: which identity writes
// it, what it says, and that the queued send and its log row are written together or not at all.
#include "Automation/UnsubscribeError.h"
#include "Automation/UnsubscribeStore.h"
#include "AutomationStoreTest.h"
#include "Coding/StoredForms.h"

#include <gtest/gtest.h>

#include <variant>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using Method = ListUnsubscribe::Method;

// Each test starts with an account and its inbox but without any identity. The account's own
// address does not count as a sender, so a test that wants mail queued has to add an identity
// first.
class UnsubscribeStoreTest : public testing::AutomationStoreTest {
protected:
    void SetUp() override
    {
        account = addAccount(AccountKind::imap, "me@example.com");
        inbox = addMailbox(account, "INBOX", MailboxRole::inbox);
    }

    void addIdentity(const std::string& email, const std::string& name = "", bool isDefault = false)
    {
        write([&](Connection& db) {
            Identity identity{.accountId = account, .email = email, .name = name, .isDefault = isDefault};
            insert(db, identity);
        });
    }

    // The default sender is in mixed case so that log lookups in other spellings show that case is
    // ignored.
    std::int64_t addListMail(const std::string& header, std::vector<EmailAddress> to = {},
        std::vector<EmailAddress> cc = {}, const std::string& from = "News@List.example")
    {
        // The callback moves the recipient lists out of the captured parameters, so it can fill
        // only one message.
        return addMail(account, {inbox}, [&](Message& message) {
            message.fromAddr = from;
            message.listUnsubscribe = header;
            message.to = std::move(to);
            message.cc = std::move(cc);
        });
    }

    // Uses EXPECT because the ASSERT macros return without a value and do not compile in a
    // function that returns one. On a missing entry or another kind of action it therefore records
    // the failure and hands back an empty message, so the caller's checks fail as well instead of
    // reading through a null pointer.
    MIME::OutgoingMessage queuedMail(std::int64_t opId)
    {
        const std::optional<QueuedAction> queued = entry(opId);
        EXPECT_TRUE(queued);
        const auto* send = queued ? std::get_if<MailAction::Send>(&queued->action.value) : nullptr;
        EXPECT_TRUE(send);
        return send ? send->message : MIME::OutgoingMessage{};
    }

    // Returns the refusal, or nothing if the mail was queued. Only UnsubscribeError is caught;
    // another exception leaves the helper and fails the test.
    std::optional<UnsubscribeError> queueFailure(std::int64_t messageId)
    {
        try {
            unsubscribes.queueUnsubscribeMail(messageId, clock->now());
        } catch (const UnsubscribeError& error) {
            return error;
        }
        return std::nullopt;
    }

    std::int64_t logRows() { return integer("SELECT COUNT(*) FROM unsubscribe"); }

    UnsubscribeStore unsubscribes{store};
    std::int64_t account = 0;
    std::int64_t inbox = 0;
};

TEST_F(UnsubscribeStoreTest, theMailGoesFromTheIdentityTheListWroteTo)
{
    addIdentity("main@example.com", "Main", true);
    addIdentity("Lists@Example.com", "Lists");
    const std::int64_t message = addListMail("<mailto:leave@list.example?subject=Stop&body=Remove%20me>",
        {EmailAddress{.address = "friend@example.org"}}, {EmailAddress{.address = "lists@example.COM"}});

    const std::int64_t opId = unsubscribes.queueUnsubscribeMail(message, clock->now());

    const MIME::OutgoingMessage mail = queuedMail(opId);
    // The sender is written as the identity spells it, not as the list's mail did.
    EXPECT_EQ(mail.from, (EmailAddress{.name = "Lists", .address = "Lists@Example.com"}));
    EXPECT_EQ(mail.to, std::vector<EmailAddress>{EmailAddress{.address = "leave@list.example"}});
    EXPECT_TRUE(mail.cc.empty() && mail.bcc.empty() && mail.attachments.empty());
    EXPECT_EQ(mail.subject, "Stop");
    // The mailto link carries the body percent-encoded, so %20 has to arrive as a space.
    EXPECT_EQ(mail.body, "Remove me");
    // The mail is plain text, stands outside the list's thread and belongs to no draft.
    EXPECT_FALSE(mail.htmlBody || mail.inReplyTo || mail.references || mail.draftId);
    EXPECT_EQ(mail.date, clock->now());
    // The domain of the Message-ID comes from the sending address. Either spelling of it is
    // accepted.
    EXPECT_TRUE(mail.messageId.ends_with("@Example.com>") || mail.messageId.ends_with("@example.com>"));
    // The queue entry is not tied to the list's message, though the call started from it.
    EXPECT_EQ(entry(opId)->messageId, std::nullopt);
    EXPECT_EQ(entry(opId)->accountId, account);

    EXPECT_EQ(logRows(), 1);
    // The target is the bare address without the link's subject and body, and the sender keeps the
    // spelling of the message.
    EXPECT_EQ(text("SELECT method || ' ' || target || ' ' || sender FROM unsubscribe"),
        "mailto leave@list.example News@List.example");
    EXPECT_EQ(unsubscribes.unsubscribedAt("news@list.EXAMPLE"), clock->now());
}

// The message has no recipients, so no identity can match and the default one writes. The link
// names neither subject nor body, and both fall back to the word "unsubscribe".
TEST_F(UnsubscribeStoreTest, withoutARecipientIdentityTheDefaultThenTheFirstWrites)
{
    addIdentity("b@example.com", "", true);
    addIdentity("a@example.com");
    const std::int64_t message = addListMail("<mailto:leave@list.example>");
    const MIME::OutgoingMessage mail = queuedMail(unsubscribes.queueUnsubscribeMail(message, clock->now()));
    EXPECT_EQ(mail.from, (EmailAddress{.address = "b@example.com"}));
    EXPECT_EQ(mail.subject, "unsubscribe");
    EXPECT_EQ(mail.body, "unsubscribe");

    const std::vector<Identity> noDefault = {
        Identity{.accountId = account, .email = "a@example.com"}, Identity{.accountId = account, .email = "b@example.com"}};
    // With no match and no default, the order of the given list decides.
    EXPECT_EQ(UnsubscribeStore::sendingIdentity(Message{}, noDefault)->email, "a@example.com");
}

TEST_F(UnsubscribeStoreTest, refusalsWriteNothing)
{
    const std::int64_t webOnly = addListMail("<https://list.example/u>");
    const std::int64_t mailto = addListMail("<mailto:leave@list.example>");
    // This has to run before an identity is added. The same message could be queued afterwards, so
    // the missing sender is the only reason for this refusal.
    EXPECT_EQ(queueFailure(mailto), UnsubscribeError::noSender());
    addIdentity("me@example.com");
    // An identity exists by now, so the refusal comes from the header alone: a web link offers no
    // address to write to.
    EXPECT_EQ(queueFailure(webOnly), UnsubscribeError::notAvailable());
    EXPECT_EQ(queueFailure(999), UnsubscribeError::notAvailable());
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(logRows(), 0);
}

TEST_F(UnsubscribeStoreTest, aFailingLogWriteLeavesNoQueuedMail)
{
    addIdentity("me@example.com");
    const std::int64_t message = addListMail("<mailto:leave@list.example>");
    // The trigger aborts the insert into the log, so the call fails partway. The queue can only be
    // empty afterwards if both writes share one transaction.
    sql("CREATE TRIGGER refuse_log BEFORE INSERT ON unsubscribe BEGIN SELECT RAISE(ABORT, 'log refused'); END");

    EXPECT_ANY_THROW(unsubscribes.queueUnsubscribeMail(message, clock->now()));

    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(logRows(), 0);
    EXPECT_EQ(unsubscribes.unsubscribedAt("News@List.example"), std::nullopt);
}

// The newest row of all belongs to another sender and must not be returned. A second unsubscribe
// from the same sender adds a row instead of replacing the first, and the later time is the
// answer.
TEST_F(UnsubscribeStoreTest, theLogAnswersTheLatestUnsubscribeOfASender)
{
    EXPECT_EQ(unsubscribes.unsubscribedAt("news@list.example"), std::nullopt);
    const auto first = clock->now();
    unsubscribes.recordUnsubscribe(account, "news@list.example", Method::post, "list.example", first);
    unsubscribes.recordUnsubscribe(account, "NEWS@list.example", Method::url, "", first + 1h);
    unsubscribes.recordUnsubscribe(account, "other@list.example", Method::url, "", first + 2h);
    EXPECT_EQ(unsubscribes.unsubscribedAt("News@List.Example"), first + 1h);
    EXPECT_EQ(text("SELECT group_concat(method, ',') FROM unsubscribe"), "post,url,url");
}

TEST_F(UnsubscribeStoreTest, storedHeaderValuesAreWrittenOnlyWithAHeader)
{
    const std::int64_t message = addListMail("<mailto:old@list.example>");
    // Without a header the call must change nothing, not even store the second value, so the old
    // mailto link is still preferred.
    unsubscribes.setListUnsubscribe(message, std::nullopt, "List-Unsubscribe=One-Click");
    EXPECT_EQ(unsubscribes.listUnsubscribe(message).preferred(), Method::mailto);

    unsubscribes.setListUnsubscribe(message, "<https://list.example/u>", "List-Unsubscribe=One-Click");
    // One-click needs both parts: an https link in the header and the post value stored beside it.
    EXPECT_EQ(unsubscribes.listUnsubscribe(message).oneClick, "https://list.example/u");
    EXPECT_EQ(unsubscribes.listUnsubscribe(999), ListUnsubscribe{});
}

// Mail is preferred when an identity can send it, then the web page. If mail is the only way and
// there is no identity, there is no request.
TEST_F(UnsubscribeStoreTest, theFallbackAsksForMailFromAnIdentityElseForThePage)
{
    // The message exists only in memory. The method takes its sender and recipients from this
    // argument and needs the store only for the identities.
    const Message message{.id = 7,
        .accountId = account,
        .fromAddr = "News@List.example",
        .to = {EmailAddress{.address = "ALIAS@example.com"}}};
    const ListUnsubscribe both{.mailto = ListUnsubscribe::Mailto{.address = "leave@list.example"},
        .web = "https://list.example/u"};
    const ListUnsubscribe mailOnly{.mailto = both.mailto};

    EXPECT_EQ(UnsubscribeStore::fallbackRequest(message, both, store),
        (UnsubscribeRequest{.messageId = 7, .sender = "News@List.example", .kind = UnsubscribeRequest::Web{"https://list.example/u"}}));
    EXPECT_EQ(UnsubscribeStore::fallbackRequest(message, mailOnly, store), std::nullopt);

    // The default identity is present too, so the alias in the result shows that the address
    // written to comes first here as well, again ignoring case.
    addIdentity("main@example.com", "", true);
    addIdentity("alias@example.com");
    EXPECT_EQ(UnsubscribeStore::fallbackRequest(message, both, store),
        (UnsubscribeRequest{.messageId = 7,
            .sender = "News@List.example",
            .kind = UnsubscribeRequest::Mailto{.from = "alias@example.com", .to = "leave@list.example"}}));
    // A message without account or sender yields no request, even though both ways and the
    // identities are there.
    EXPECT_EQ(UnsubscribeStore::fallbackRequest(Message{}, both, store), std::nullopt);
}

}  // namespace
}  // namespace corvane
