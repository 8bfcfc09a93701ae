// Sending later and snoozing on the real clock against the private Dovecot and its submission
// service: a scheduled message reaches the SMTP sink at its time and not before, and a snoozed
// message comes back unread in the inbox list and on the server.
#include "Automation/SnoozeStore.h"
#include "Automation/WakePass.h"
#include "Compose/DraftStore.h"
#include "Compose/SendStore.h"
#include "Database/Connection.h"
#include "Ingestion/Ingestion.h"
#include "MailServers.h"
#include "Platform/Clock.h"
#include "Providers/IMAP/IMAPSync.h"
#include "Queue/QueueStore.h"
#include "Storage/AccountStore.h"
#include "Storage/MessageListStore.h"
#include "Sync/ActionRunner.h"
#include "TemporaryDirectory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

class ScheduledSnoozeE2ETest : public ::testing::Test {
protected:
    void SetUp() override
    {
        account = *AccountStore(store)
                       .save(Account{.kind = AccountKind::imap,
                           .email = "anna@example.org",
                           .displayName = "Anna",
                           .color = "blue",
                           .createdAt = clock->now()})
                       .id;
        engine = servers.imapEngine(account, store);
    }

    void TearDown() override { engine->close(); }

    DrainResult drain() { return ActionRunner::drain(store, account, *engine, clock->now()); }

    std::string serverFlags()
    {
        return servers.dovecot().doveadm(
            {"fetch", "-u", servers.dovecot().user(), "flags hdr.subject", "mailbox", "INBOX", "all"});
    }

    testing::MailServers servers;
    testing::TemporaryDirectory folder;
    std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>();
    MailStore store{AppDatabase::inMemory(), BlobStore(folder.path() / "blobs"), clock};
    std::int64_t account = 0;
    std::unique_ptr<IMAPSync> engine;
};

TEST_F(ScheduledSnoozeE2ETest, AMessageScheduledThreeSecondsAheadGoesOutThenAndNotBefore)
{
    engine->sync({});
    const auto draft = DraftStore(store).createDraft(Draft{.accountId = account,
        .fromEmail = "anna@example.org",
        .to = {{std::nullopt, "bo@example.org"}},
        .subject = "Later",
        .bodyText = "Three seconds on."});
    const auto sendAt = clock->now() + 3s;
    SendStore(store).sendDraft(*draft.id, 0, sendAt, std::nullopt, clock->now());

    // Drained the way the coordinator does, again and again until the time has come.
    while (clock->now() < sendAt - 500ms) {
        EXPECT_EQ(drain().completed, 0);
        std::this_thread::sleep_for(250ms);
    }
    EXPECT_TRUE(servers.sink().waitForMessages(1, 100ms).empty());
    std::this_thread::sleep_until(sendAt + 100ms);
    EXPECT_EQ(drain().completed, 1);
    const auto received = servers.sink().waitForMessages(1, 10s);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_THAT(received[0].content, HasSubstr("Subject: Later"));
    EXPECT_GE(clock->now(), sendAt);
}

TEST_F(ScheduledSnoozeE2ETest, ASnoozedMessageWakesUnreadInTheInboxAndOnTheServer)
{
    servers.dovecot().save("INBOX",
        "From: Bo <bo@example.org>\r\nTo: anna@example.org\r\nSubject: wake-me\r\n"
        "Date: Tue, 4 Mar 2025 10:00:00 +0100\r\nMessage-ID: <wake-me@example.org>\r\n\r\nHello.\r\n");
    engine->sync({});
    const std::int64_t inbox = *Ingestion(store).mailbox(account, MailboxRole::inbox)->id;
    const auto listed = [&] {
        return store.database()->reader().read([&](Connection& db) {
            return MessageListStore::messageSummaries(db, MailboxSelection::mailbox(inbox), 100, clock->now());
        });
    };
    ASSERT_EQ(listed().size(), 1u);
    const std::int64_t message = listed().front().id;
    // Read first, on the server too.
    QueueStore(store).enqueueForMessages(MailAction::setSeen(true), {message}, inbox);
    drain();
    ASSERT_THAT(serverFlags(), HasSubstr("\\Seen"));

    // Stored times keep whole seconds: a wake time inside a second would come due up to a second early.
    const auto wakeAt = std::chrono::ceil<std::chrono::seconds>(clock->now() + 2s);
    SnoozeStore(store).snooze({message}, wakeAt, clock->now());
    EXPECT_TRUE(listed().empty());
    // The wake loop's passes, each sleeping as long as the pass says.
    WakePass::Result pass = WakePass::run(store);
    EXPECT_TRUE(pass.accountsToWake.empty());
    while (pass.accountsToWake.empty() && clock->now() < wakeAt + 5s) {
        std::this_thread::sleep_for(pass.sleep);
        pass = WakePass::run(store);
    }
    EXPECT_GE(clock->now(), wakeAt);
    EXPECT_EQ(pass.accountsToWake, std::set<std::int64_t>{account});
    // The wake marks it unread locally at once; the coordinator, woken, sends the change.
    ASSERT_EQ(listed().size(), 1u);
    EXPECT_FALSE(listed().front().isSeen);
    EXPECT_TRUE(listed().front().returnedFromSnooze);
    EXPECT_EQ(drain().completed, 1);
    EXPECT_THAT(serverFlags(), Not(HasSubstr("\\Seen")));
    engine->sync({});
    EXPECT_FALSE(listed().front().isSeen);
}

}  // namespace
}  // namespace corvane
