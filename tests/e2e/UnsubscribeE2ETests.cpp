// Unsubscribing by mail end to end: the unsubscribe mail of a list message that offers only a
// mailto address is queued, sent through the private Dovecot's submission service and arrives at
// the SMTP sink as written; the log records it.
#include "Automation/UnsubscribeStore.h"
#include "Coding/Base64.h"
#include "Database/Connection.h"
#include "MailServers.h"
#include "Platform/Clock.h"
#include "Providers/IMAP/IMAPSync.h"
#include "Storage/AccountStore.h"
#include "Storage/AppDatabase.h"
#include "Storage/MailStore.h"
#include "Storage/Records.h"
#include "Sync/ActionRunner.h"
#include "TemporaryDirectory.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace std::chrono_literals;

// Follows one mail from the stored header to the sink: the list message is written straight into
// the database, the store queues the mail, and draining the queue sends it through the IMAP
// account's engine.
TEST(UnsubscribeE2ETest, theUnsubscribeMailReachesTheListAsWrittenAndIsLogged)
{
    testing::MailServers servers;
    testing::TemporaryDirectory folder;
    const std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>();
    // Blobs are kept under the temporary folder, which is declared earlier and so is destroyed
    // after the store that uses it.
    MailStore store{AppDatabase::inMemory(), BlobStore(folder.path() / "blobs"), clock};
    const auto accountId = *AccountStore(store)
                                .save(Account{.kind = AccountKind::imap,
                                    .email = "anna@example.org",
                                    .displayName = "Anna",
                                    .color = "blue",
                                    .createdAt = clock->now()})
                                .id;
    // Runs in a write on the database and hands back the message's id, which insert() has filled
    // in. The mailto link carries both encodings: %20 must become a space in the subject, and + a
    // space in the body.
    const std::int64_t messageId = store.database()->writer().write([&](Connection& db) {
        Identity identity{.accountId = accountId, .email = "anna@example.org", .name = "Anna", .isDefault = true};
        insert(db, identity);
        Message message{.accountId = accountId,
            .remoteId = "list-1",
            .subject = "Weekly news",
            .fromAddr = "news@lists.example.net",
            .to = {EmailAddress{.address = "anna@example.org"}},
            .date = clock->now(),
            .listUnsubscribe = "<mailto:leave-anna@lists.example.net?subject=Unsubscribe%20anna&body=Please+remove+me.>"};
        insert(db, message);
        return *message.id;
    });

    UnsubscribeStore(store).queueUnsubscribeMail(messageId, clock->now());
    auto imap = servers.imapEngine(accountId, store);
    imap->sync({});
    // The drain is told it is 30 seconds later than now, so a mail held back for less than that
    // counts as due without the test waiting.
    EXPECT_EQ(ActionRunner::drain(store, accountId, *imap, clock->now() + 30s).completed, 1);

    const auto received = servers.sink().waitForMessages(1, 5s);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].recipients, std::vector<std::string>{"leave-anna@lists.example.net"});
    const std::string& content = received[0].content;
    // Each expected line includes its CRLF, so a header with anything after the value would not
    // match.
    for (const char* expected : {"Subject: Unsubscribe anna\r\n", "From: Anna <anna@example.org>\r\n",
             "To: leave-anna@lists.example.net\r\n", "Content-Type: text/plain; charset=UTF-8\r\n"}) {
        EXPECT_NE(content.find(expected), std::string::npos) << expected << "\n--- in ---\n" << content;
    }
    // The first empty line ends the headers; the + 4 below skips the two line breaks that form it.
    const std::size_t bodyStart = content.find("\r\n\r\n");
    ASSERT_NE(bodyStart, std::string::npos);
    std::string body = content.substr(bodyStart + 4);
    // The body arrives as base64 in lines, so the breaks are removed before it is decoded.
    std::erase_if(body, [](char c) { return c == '\r' || c == '\n'; });
    EXPECT_EQ(Base64::decode(body), "Please remove me.");
    EXPECT_TRUE(UnsubscribeStore(store).unsubscribedAt("NEWS@lists.example.net"));
}

}  // namespace
}  // namespace corvane
