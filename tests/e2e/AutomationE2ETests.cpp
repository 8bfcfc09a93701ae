// The screener and the rules after real syncs against a private Dovecot: held mail stays out of
// the inbox list until approved, and a rule's move reaches the server.
#include "Automation/AfterSyncAutomation.h"
#include "Automation/RuleStore.h"
#include "Automation/ScreenerStore.h"
#include "CoreModel/Account.h"
#include "DovecotServer.h"
#include "FakeNetworkStatus.h"
#include "InMemorySecretStore.h"
#include "Ingestion/Ingestion.h"
#include "Platform/Clock.h"
#include "Providers/IMAP/IMAPCredentials.h"
#include "Providers/IMAP/IMAPSync.h"
#include "Providers/IMAP/NetworkIMAPClient.h"
#include "Providers/IMAP/NetworkSMTPClient.h"
#include "Security/KeychainStore.h"
#include "Storage/AccountStore.h"
#include "Storage/MessageListStore.h"
#include "Database/Connection.h"
#include "Sync/SyncCoordinator.h"
#include "TemporaryDirectory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace corvane {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Takes the whole From value, display name included. The subject is reused in the Message-ID, so
// the callers pass subjects without spaces, such as "weekly-report".
std::string message(const std::string& from, const std::string& subject)
{
    return "From: " + from + "\r\nTo: anna@example.org\r\nSubject: " + subject
        + "\r\nDate: Tue, 4 Mar 2025 10:00:00 +0100\r\nMessage-ID: <" + subject + "@example.org>\r\n\r\nHello.\r\n";
}

// Wires one IMAP account by hand: SetUp saves its row, stores its password and connects the engine
// to a coordinator whose after-sync hook runs the automation. The server is shared by the suite,
// while the store, keychain and engine are new for each test.
class AutomationE2ETest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new testing::DovecotServer(); }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    void SetUp() override
    {
        // Created before any sync, so that the first one finds the folder and stores a mailbox row
        // the rule can point to.
        server->doveadm({"mailbox", "create", "-u", server->user(), "Filed"});
        Account row{.kind = AccountKind::imap, .email = "anna@example.org", .displayName = "Anna", .color = "blue"};
        account = *AccountStore(store).save(row).id;
        // This name has to match the one given to IMAPCredentials::fromKeychain below, or the
        // engine finds no password when it connects.
        keychain.set(server->password(), "password.imap.anna@example.org");
        // The SMTP endpoint is only there to complete the engine; the test sends no mail through
        // it. The last argument is a factory that makes a new IMAP client on each call, and it
        // needs no capture because server is static.
        engine = std::make_shared<IMAPSync>(account, store, IMAPSync::defaultInitialCount, false,
            std::make_shared<NetworkSMTPClient>(ServerEndpoint{"localhost", 1, ServerSecurity::tls}),
            IMAPCredentials::fromKeychain(keychain, "password.imap.anna@example.org", server->user()), [] {
                NetworkIMAPClient::Options options;
                options.trustRootFile = server->caFile();
                return std::make_unique<NetworkIMAPClient>(
                    ServerEndpoint{"localhost", server->implicitTLSPort(), ServerSecurity::tls}, std::move(options));
            });
        // The engine lookup ignores the id it is given, which is enough because the store holds a
        // single account; syncNow asserts that.
        coordinator = std::make_unique<SyncCoordinator>(
            store, SyncCoordinator::Policy{}, std::make_shared<testing::FakeNetworkStatus>(true),
            [this](std::int64_t) { return engine; }, [](std::int64_t, SyncCoordinator::Status) {}, clock);
        // As the application installs it.
        coordinator->setAfterSync([this](std::int64_t id) {
            // The returned flag tells the coordinator whether the automation queued actions. It is
            // also recorded, so that a test can look at the answer of the latest pass through
            // hookAnswers.back().
            const bool queued = AfterSyncAutomation(store).run(id).queuedActions();
            hookAnswers.push_back(queued);
            return queued;
        });
    }

    void TearDown() override
    {
        // The coordinator is stopped first because it is the one that calls the engine; closing
        // the engine before that could pull the connection from under a running pass.
        coordinator->stop();
        engine->close();
    }

    // One coordinator pass over the account with a sync due: drain, sync, then the automation.
    void syncNow()
    {
        coordinator->trigger(account, true);
        // The account is read back from the store because run() takes the stored row, not just its
        // id. A failed ASSERT here leaves only this helper, and the calling test carries on.
        const auto stored = Ingestion(store).allAccounts();
        ASSERT_EQ(stored.size(), 1u);
        coordinator->run(stored.front(), clock->now());
    }

    // Goes through the store's message list query, so hidden mail is missing here even though its
    // row exists. At most 100 rows come back, in the order of the list.
    std::vector<std::string> listed(const MailboxSelection& selection)
    {
        return store.database()->reader().read([&](Connection& db) {
            std::vector<std::string> subjects;
            for (const MessageSummary& row : MessageListStore::messageSummaries(db, selection, 100, clock->now())) {
                subjects.push_back(row.subject);
            }
            return subjects;
        });
    }

    // Needs an earlier sync that stored a mailbox with this role, since the lookup result is
    // dereferenced unchecked.
    std::int64_t mailbox(MailboxRole role) { return *Ingestion(store).mailbox(account, role)->id; }

    // Asks Dovecot itself rather than the local store, so it shows whether a change has really
    // reached the server. The answer is plain text with the From and Subject headers, which is why
    // callers search it for substrings.
    std::string serverFolder(const std::string& folder)
    {
        return server->doveadm({"fetch", "-u", server->user(), "hdr.from hdr.subject", "mailbox", folder, "all"});
    }

    static testing::DovecotServer* server;

    // The order counts here too: the store keeps its blobs inside the directory, and the
    // coordinator, declared after the store and engine it uses, is destroyed before them.
    testing::TemporaryDirectory folder;
    std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>();
    MailStore store{AppDatabase::inMemory(), BlobStore(folder.path() / "blobs"), clock};
    KeychainStore keychain{"app.corvane.Corvane", std::make_shared<testing::InMemorySecretStore>()};
    std::int64_t account = 0;
    std::shared_ptr<IMAPSync> engine;
    std::unique_ptr<SyncCoordinator> coordinator;
    std::vector<bool> hookAnswers;
};

testing::DovecotServer* AutomationE2ETest::server = nullptr;

TEST_F(AutomationE2ETest, TheScreenerHoldsANewSenderAndARuleFilesMailOnTheServer)
{
    // The first sync finds the folders and places the rules' cursor; the screener goes on after it.
    syncNow();
    const std::int64_t inbox = mailbox(MailboxRole::inbox);
    // Zero stands for a folder that was not found, and the assertion below stops the test before a
    // rule could be saved with it as its target.
    const std::int64_t filed = store.database()->reader().read([&](Connection& db) {
        Statement statement = db.prepare("SELECT id FROM mailbox WHERE account_id = ? AND name = 'Filed'");
        statement.bind(1, account);
        return statement.step() ? statement.columnInt64(0) : 0;
    });
    ASSERT_NE(filed, 0);
    const ScreenerStore screener(store);
    screener.setScreener(account, true, clock->now());
    // Approved in advance, so of the two senders that follow only the stranger is new to the
    // screener.
    screener.approveSender(account, "reports@example.org", clock->now());
    RuleStore(store).saveRule(MailRule{.name = "Reports",
                                  .accountId = account,
                                  .conditions = {{MailRule::Field::from, MailRule::Operator::isEqual, "reports@example.org"}},
                                  .actions = {{MailRule::ActionKind::move, filed}}},
        clock->now());

    server->save("INBOX", message("Stranger <stranger@example.net>", "first-contact"));
    server->save("INBOX", message("Reports <reports@example.org>", "weekly-report"));
    syncNow();

    // Held: out of the inbox list, in the screener's.
    EXPECT_THAT(listed(MailboxSelection::mailbox(inbox)), Not(::testing::Contains("first-contact")));
    EXPECT_THAT(listed(MailboxSelection::unifiedInbox()), Not(::testing::Contains("first-contact")));
    EXPECT_THAT(listed(MailboxSelection::screener()), ElementsAre("first-contact"));
    // The rule queued the move, so the automation asked for another drain.
    EXPECT_EQ(hookAnswers.back(), true);
    // Carries out what is still queued, so that the move is done on the server before its folders
    // are read.
    ASSERT_TRUE(coordinator->drainNow(account));
    EXPECT_THAT(serverFolder("Filed"), HasSubstr("weekly-report"));
    EXPECT_THAT(serverFolder("INBOX"), Not(HasSubstr("weekly-report")));
    // Holding a message is purely local: it is out of the inbox list here but stays in INBOX on
    // the server.
    EXPECT_THAT(serverFolder("INBOX"), HasSubstr("first-contact"));

    screener.approveSender(account, "Stranger@Example.net", clock->now());
    EXPECT_THAT(listed(MailboxSelection::mailbox(inbox)), ElementsAre("first-contact"));
    EXPECT_THAT(listed(MailboxSelection::screener()), IsEmpty());

    // The next sync changes nothing and queues nothing.
    syncNow();
    // The filed message must not set off the rule a second time, or each pass would queue a new
    // move and ask for another drain.
    EXPECT_EQ(hookAnswers.back(), false);
    EXPECT_THAT(listed(MailboxSelection::mailbox(inbox)), ElementsAre("first-contact"));
    EXPECT_THAT(listed(MailboxSelection::mailbox(filed)), ElementsAre("weekly-report"));
}

}  // namespace
}  // namespace corvane
