/*
 * Drives the IMAP sync engine against a live Dovecot server and checks the outcome on both sides:
 * rows, counters and queued actions in an in-memory database, and flags and command logs on the
 * server. One server process serves the whole suite, while each test gets its own database, secret
 * store and account row. A test usually seeds mailboxes through the server helper, syncs an engine
 * from the fixture, and reads the result by direct SQL rather than through the engine. Mailboxes
 * are emptied before each test, because server state outlives a test and database state does not.
 */
#include "CoreModel/Account.h"
#include "CoreModel/AccountProblem.h"
#include "CoreModel/MailboxRole.h"
#include "Database/Connection.h"
#include "Database/Statement.h"
#include "DovecotServer.h"
#include "FakeNetworkStatus.h"
#include "InMemorySecretStore.h"
#include "Ingestion/Ingestion.h"
#include "Platform/Clock.h"
#include "Providers/IMAP/IMAPCredentials.h"
#include "Providers/IMAP/IMAPMapping.h"
#include "Providers/IMAP/IMAPSync.h"
#include "Providers/IMAP/NetworkIMAPClient.h"
#include "Providers/IMAP/NetworkSMTPClient.h"
#include "Providers/MailServerError.h"
#include "Queue/QueueStore.h"
#include "Security/KeychainStore.h"
#include "Storage/AccountStore.h"
#include "Storage/MailStore.h"
#include "Storage/ReaderStore.h"
#include "Storage/SearchStore.h"
#include "Sync/ActionRunner.h"
#include "Sync/ProviderEngines.h"
#include "Sync/SyncCoordinator.h"
#include "TemporaryDirectory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace corvane {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::UnorderedElementsAre;

// Name under which the fixture stores the password and from which the engines' credentials read
// it. A test changes the login by overwriting this one entry.
constexpr const char* passwordItem = "password.imap.anna@example.org";

std::string message(const std::string& subject, const std::string& extraHeaders = {})
{
    return "From: Sender <sender@example.org>\r\nTo: anna@example.org\r\nSubject: " + subject
        + "\r\nDate: Tue, 4 Mar 2025 10:00:00 +0100\r\nMessage-ID: <" + subject + "@example.org>\r\n" + extraHeaders
        + "\r\nHello from " + subject + ".\r\n";
}

// Polls until `done` holds or the deadline passes; for waiting on servers and threads only.
template <class Condition>
bool waitFor(std::chrono::milliseconds limit, Condition done)
{
    // The steady clock keeps the limit right when the wall clock is changed. The condition is
    // tested before the deadline, so it runs at least once and one that already holds returns
    // without sleeping. The limit is not exact, since a slow condition or the last sleep can
    // overrun it.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// One message as seen in one folder. The thread id is empty when the column is NULL, and a
// default-constructed value with id 0 is what a failed lookup returns.
struct StoredMessage {
    std::int64_t id = 0;
    std::string remoteId;
    std::string subject;
    bool seen = false;
    bool flagged = false;
    std::optional<std::int64_t> threadId;
};

// Holds a mailbox's or a thread's counters, with the total taken from total_count or message_count
// respectively. The defaulted comparison lets a single expectation check both numbers.
struct Counters {
    std::int64_t unread = 0;
    std::int64_t total = 0;

    friend bool operator==(const Counters&, const Counters&) = default;
};

// GoogleTest builds a new fixture object for each test, so the members start fresh, while the
// static server is shared and keeps its UIDs and mailboxes between tests.
class IMAPSyncE2ETest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new testing::DovecotServer(); }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    void SetUp() override
    {
        // Runs before the test seeds anything. The account must be saved before an engine is made,
        // because the engine is built with the id the store hands out here.
        emptyServerMailboxes();
        Account row;
        row.kind = AccountKind::imap;
        row.email = "anna@example.org";
        row.displayName = "Anna";
        row.color = "blue";
        accountId = *AccountStore(store).save(row).id;
        keychain.set(server->password(), passwordItem);
    }

    // Every test starts from the server's default folders, empty.
    static void emptyServerMailboxes()
    {
        // Folders in this set are emptied but kept; others, such as "Flags" or "Queue", were made
        // by a test and are deleted. Expunging does not make IMAP reuse UIDs, so in INBOX a test
        // must ask the server for UIDs instead of counting from 1.
        const std::set<std::string> defaults{"INBOX", "Sent", "Drafts", "Trash", "Junk", "Archive"};
        std::istringstream list(server->doveadm({"mailbox", "list", "-u", server->user()}));
        for (std::string name; std::getline(list, name);) {
            if (name.empty()) {
                continue;
            }
            if (defaults.contains(name)) {
                server->doveadm({"expunge", "-u", server->user(), "mailbox", name, "all"});
            } else {
                server->doveadm({"mailbox", "delete", "-u", server->user(), name});
            }
        }
    }

    std::shared_ptr<IMAPSync> makeEngine(
        std::int64_t initialCount = IMAPSync::defaultInitialCount, ServerEndpoint endpoint = {})
    {
        // An endpoint without a host stands for the test server's TLS port, so a test passes one
        // only to provoke a connection failure.
        if (endpoint.host.empty()) {
            endpoint = {"localhost", server->implicitTLSPort(), ServerSecurity::tls};
        }
        // These tests send nothing: the SMTP client is never contacted.
        return std::make_shared<IMAPSync>(accountId, store, initialCount, false,
            std::make_shared<NetworkSMTPClient>(ServerEndpoint{"localhost", 1, ServerSecurity::tls}),
            IMAPCredentials::fromKeychain(keychain, passwordItem, server->user()), [this, endpoint] {
                // Counts the clients the engine asks for, which lets a test prove that none was
                // needed. The lambda captures the fixture, so the engine must not be used after
                // the test ends. The counter is atomic because the engine may be driven from
                // another thread.
                ++clientsMade;
                NetworkIMAPClient::Options options;
                options.trustRootFile = server->caFile();
                return std::make_unique<NetworkIMAPClient>(endpoint, std::move(options));
            });
    }

    // The parameter hides the fixture's temporary directory of the same name. Rows come in remote
    // id order, which is neither subject nor arrival order, so tests with several messages compare
    // subjects without regard to order.
    std::vector<StoredMessage> messages(const std::string& folder)
    {
        return store.database()->reader().read([&](Connection& db) {
            Statement statement
                = db.prepare("SELECT m.id, m.remote_id, m.subject, m.is_seen, m.is_flagged, m.thread_id FROM message m "
                             "JOIN message_mailbox mm ON mm.message_id = m.id JOIN mailbox b ON b.id = mm.mailbox_id "
                             "WHERE m.account_id = ? AND b.remote_id = ? ORDER BY m.remote_id");
            statement.bindAll(accountId, folder);
            std::vector<StoredMessage> rows;
            while (statement.step()) {
                // The column indexes follow the SELECT list above, so a change to one needs the
                // same change in the other.
                rows.push_back({statement.columnInt64(0), statement.columnText(1), statement.columnText(2),
                    statement.columnInt64(3) != 0, statement.columnInt64(4) != 0, statement.optionalInt64(5)});
            }
            return rows;
        });
    }

    std::vector<std::string> subjects(const std::string& folder)
    {
        std::vector<std::string> result;
        for (const StoredMessage& row : messages(folder)) {
            result.push_back(row.subject);
        }
        return result;
    }

    StoredMessage stored(const std::string& folder, const std::string& subject)
    {
        for (StoredMessage& row : messages(folder)) {
            if (row.subject == subject) {
                return row;
            }
        }
        // Records the failure without ending the test. The caller goes on with an empty row, so
        // tests that go on to use an optional field assert it first.
        ADD_FAILURE() << subject << " is not stored in " << folder;
        return {};
    }

    // Reads the counters kept in the mailbox row instead of counting messages, so a sync that
    // stores messages but forgets the counters is noticed.
    Counters mailboxCounters(const std::string& folder)
    {
        return counters(
            "SELECT unread_count, total_count FROM mailbox WHERE account_id = ? AND remote_id = ?", accountId, folder);
    }

    Counters threadCounters(std::int64_t threadId)
    {
        return counters("SELECT unread_count, message_count FROM thread WHERE id = ?", threadId);
    }

    // The query must yield two integer columns, unread first and total second, and the values are
    // bound in the order of its placeholders.
    template <class... Values>
    Counters counters(const std::string& sql, const Values&... values)
    {
        return store.database()->reader().read([&](Connection& db) {
            Statement statement = db.prepare(sql);
            statement.bindAll(values...);
            // ASSERT_TRUE would not compile here, since it returns without a value and this lambda
            // returns Counters.
            EXPECT_TRUE(statement.step()) << sql;
            return Counters{statement.columnInt64(0), statement.columnInt64(1)};
        });
    }

    // Asks the server directly, bypassing the engine under test. The result is doveadm's raw text,
    // so callers look for a flag as a substring.
    static std::string serverFlags(const std::string& mailbox, std::uint32_t uid)
    {
        return server->doveadm(
            {"fetch", "-u", server->user(), "flags", "mailbox", mailbox, "uid", std::to_string(uid)});
    }

    static void addFlag(const std::string& mailbox, std::uint32_t uid, const std::string& flag)
    {
        server->doveadm({"flags", "add", "-u", server->user(), flag, "mailbox", mailbox, "uid", std::to_string(uid)});
    }

    // The new folder has the same name but another UIDVALIDITY, and its UIDs can start over. A UID
    // from the old folder may therefore name a different message in the new one.
    static void recreate(const std::string& mailbox, const std::vector<std::string>& newMessages)
    {
        server->doveadm({"mailbox", "delete", "-u", server->user(), mailbox});
        server->saveAll(mailbox, newMessages);
    }

    static testing::DovecotServer* server;

    // Members are built in declaration order and destroyed in reverse. The directory and clock
    // must stay above the store that uses them, and the secrets above the keychain.
    testing::TemporaryDirectory folder;
    std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>();
    MailStore store{AppDatabase::inMemory(), BlobStore(folder.path() / "blobs"), clock};
    std::shared_ptr<testing::InMemorySecretStore> secrets = std::make_shared<testing::InMemorySecretStore>();
    KeychainStore keychain{"app.corvane.Corvane", secrets};
    std::int64_t accountId = 0;
    std::atomic<int> clientsMade{0};
};

testing::DovecotServer* IMAPSyncE2ETest::server = nullptr;

TEST_F(IMAPSyncE2ETest, FirstSyncTakesTheNewestUpToTheInitialCountAndTheNextOnlyWhatIsNew)
{
    // m6 and m8 answer m5, so the three share a thread.
    const std::string answersM5 = "References: <m5@example.org>\r\n";
    std::vector<std::string> seed;
    for (int n = 1; n <= 8; ++n) {
        const std::string name = "m" + std::to_string(n);
        seed.push_back(message(name, n == 6 || n == 8 ? answersM5 : ""));
    }
    server->saveAll("INBOX", seed);
    const auto uids = server->uids("INBOX");
    ASSERT_EQ(uids.size(), 8u);
    // UIDs ascend in the order of saving, so index 5 is m6. It lies among the newest five and in
    // the shared thread, so its read state affects both counters checked below.
    addFlag("INBOX", uids[5], "\\Seen");

    auto engine = makeEngine(5);
    // With a limit of 5, m4 to m8 are taken out of eight. m6 is read, which leaves 4 of 5 unread
    // in the mailbox. The thread holds m5, m6 and m8, so 2 of its 3 are unread.
    EXPECT_EQ(engine->sync({}), (SyncResult{.full = true, .updated = 5, .deleted = 0}));
    EXPECT_THAT(subjects("INBOX"), UnorderedElementsAre("m4", "m5", "m6", "m7", "m8"));
    EXPECT_EQ(mailboxCounters("INBOX"), (Counters{.unread = 4, .total = 5}));
    const StoredMessage m5 = stored("INBOX", "m5");
    ASSERT_TRUE(m5.threadId);
    EXPECT_EQ(stored("INBOX", "m6").threadId, m5.threadId);
    EXPECT_EQ(stored("INBOX", "m8").threadId, m5.threadId);
    EXPECT_EQ(threadCounters(*m5.threadId), (Counters{.unread = 2, .total = 3}));
    EXPECT_TRUE(Ingestion(store).accountSyncState(accountId)->lastFullSyncAt.has_value());

    server->save("INBOX", message("m9", answersM5));
    server->save("INBOX", message("m10"));
    // m9 joins the thread and m10 does not: the mailbox goes from 4 of 5 to 6 of 7 unread, the
    // thread from 2 of 3 to 3 of 4. m1 to m3 stay absent, so a later sync does not fill in what
    // the limit left out.
    EXPECT_EQ(engine->sync({}), (SyncResult{.full = false, .updated = 2, .deleted = 0}));
    EXPECT_THAT(subjects("INBOX"), UnorderedElementsAre("m4", "m5", "m6", "m7", "m8", "m9", "m10"));
    EXPECT_EQ(mailboxCounters("INBOX"), (Counters{.unread = 6, .total = 7}));
    EXPECT_EQ(threadCounters(*m5.threadId), (Counters{.unread = 3, .total = 4}));
}

TEST_F(IMAPSyncE2ETest, AFlagChangedOnTheServerArrivesThroughQuickResyncWithoutAFlagFetch)
{
    server->saveAll("Flags", {message("f1"), message("f2"), message("f3")});
    auto engine = makeEngine();
    engine->sync({});
    ASSERT_FALSE(stored("Flags", "f2").flagged);
    // A fresh connection, so the rawlog holds all of the next sync's commands.
    engine->close();
    addFlag("Flags", server->uids("Flags")[1], "\\Flagged");
    // Drops the first sync's commands, which would otherwise be mixed into the log examined below.
    server->clearRawlog();

    EXPECT_EQ(engine->sync({}), (SyncResult{.full = false, .updated = 1, .deleted = 0}));
    EXPECT_TRUE(stored("Flags", "f2").flagged);
    EXPECT_FALSE(stored("Flags", "f1").flagged);
    const std::string log = server->rawlog();
    // A QRESYNC select carries the UIDVALIDITY and modification sequence known from the earlier
    // sync, and the server answers it with the changes since then. With no UID FETCH in the log,
    // the new flag must have come in that answer.
    EXPECT_THAT(log, HasSubstr("SELECT \"Flags\" (QRESYNC ("));
    EXPECT_THAT(log, Not(HasSubstr(" UID FETCH ")));
}

TEST_F(IMAPSyncE2ETest, ARecreatedFolderReplacesItsRows)
{
    server->saveAll("Recreated", {message("old1"), message("old2")});
    auto engine = makeEngine();
    engine->sync({});
    const auto before = messages("Recreated");
    ASSERT_EQ(before.size(), 2u);

    recreate("Recreated", {message("new1")});
    // The changed UIDVALIDITY makes both old rows invalid, hence two deletions and one new
    // message. The sync still counts as incremental, since replacing one folder does not make the
    // account's sync a full one.
    EXPECT_EQ(engine->sync({}), (SyncResult{.full = false, .updated = 1, .deleted = 2}));
    const auto after = messages("Recreated");
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].subject, "new1");
    // The UIDs alone could coincide between the two folders, so the UIDVALIDITY parts of the
    // remote ids are compared.
    EXPECT_NE(IMAPMapping::parse(after[0].remoteId)->uidValidity, IMAPMapping::parse(before[0].remoteId)->uidValidity);
    EXPECT_EQ(mailboxCounters("Recreated"), (Counters{.unread = 1, .total = 1}));
}

TEST_F(IMAPSyncE2ETest, QueuedFlagChangesReachTheServerAndAreDroppedOnceTheFolderIsRecreated)
{
    server->saveAll("Queue", {message("q1")});
    auto engine = makeEngine();
    engine->sync({});
    const std::int64_t messageId = stored("Queue", "q1").id;
    const std::uint32_t uid = server->uids("Queue").at(0);

    // Enqueuing records the change locally; the drain carries it to the server through the engine.
    QueueStore(store).enqueue(MailAction::setSeen(true), accountId, messageId);
    EXPECT_EQ(ActionRunner::drain(store, accountId, *engine, clock->now()).completed, 1);
    EXPECT_THAT(serverFlags("Queue", uid), HasSubstr("\\Seen"));

    // The folder comes back with another message under the same UID, already read. The local row
    // still carries the old folder's UIDVALIDITY, so the queued changes must not touch it.
    recreate("Queue", {message("q2")});
    // The check is meaningful only if the UID is the same. With another UID, a stale change would
    // miss the new message by itself and prove nothing.
    ASSERT_EQ(server->uids("Queue"), std::vector<std::uint32_t>{uid});
    // The new message starts read and unflagged, the opposite of what the two queued actions would
    // set, so either one reaching it would show in the flags.
    addFlag("Queue", uid, "\\Seen");
    QueueStore(store).enqueue(MailAction::setFlagged(true), accountId, messageId);
    QueueStore(store).enqueue(MailAction::setSeen(false), accountId, messageId);

    const DrainResult drained = ActionRunner::drain(store, accountId, *engine, clock->now());
    // Both actions are removed for good rather than kept for a retry, which the empty queue
    // confirms.
    EXPECT_EQ(drained.dropped, 2);
    EXPECT_EQ(drained.completed, 0);
    EXPECT_TRUE(QueueStore(store).queuedActions(accountId).empty());
    const std::string flags = serverFlags("Queue", uid);
    EXPECT_THAT(flags, HasSubstr("\\Seen"));
    EXPECT_THAT(flags, Not(HasSubstr("\\Flagged")));
}

TEST_F(IMAPSyncE2ETest, NewInboxMailArrivesThroughIdleWhileTheCoordinatorRuns)
{
    auto engine = makeEngine();
    // Clears any IDLE logged by an earlier test, which would end the wait below too soon.
    server->clearRawlog();
    SyncCoordinator coordinator(
        store, {}, std::make_shared<testing::FakeNetworkStatus>(true), [engine](std::int64_t) { return engine; },
        [](std::int64_t, SyncCoordinator::Status) {}, clock);
    coordinator.start();
    // The first pass syncs the account and starts the watch, whose IDLE shows in the rawlog.
    ASSERT_TRUE(waitFor(std::chrono::seconds(30), [&] {
        return Ingestion(store).accountSyncState(accountId).has_value()
            && server->rawlog().find(" IDLE\r\n") != std::string::npos;
    }));

    server->save("INBOX", message("pushed"));
    // The test never calls sync itself, so the message can get into the store only through the
    // running coordinator.
    EXPECT_TRUE(waitFor(std::chrono::seconds(5), [&] { return !subjects("INBOX").empty(); }));
    EXPECT_THAT(subjects("INBOX"), ElementsAre("pushed"));
    coordinator.stop();
}

TEST_F(IMAPSyncE2ETest, OnlyARefusedLoginStoresTheProblemAndAFullSyncClearsIt)
{
    struct Case {
        const char* name;
        ServerEndpoint endpoint;
        MailServerError::Case expected;
    };
    // Port 1 on loopback has no listener; 127.0.0.2 shows a certificate for another name.
    const Case noProblem[] = {
        {"connection refused", {"127.0.0.1", 1, ServerSecurity::tls}, MailServerError::Case::unreachable},
        {"certificate for another name", {"127.0.0.2", server->implicitTLSPort(), ServerSecurity::tls},
            MailServerError::Case::certificateName},
    };
    for (const Case& testCase : noProblem) {
        SCOPED_TRACE(testCase.name);
        try {
            makeEngine(300, testCase.endpoint)->sync({});
            ADD_FAILURE() << "sync succeeded";
        } catch (const MailServerError& error) {
            EXPECT_EQ(error.kind(), testCase.expected);
        }
        // Neither failure says anything about the password, so the exception reaches the caller
        // but the account keeps no stored problem.
        EXPECT_EQ(Ingestion(store).problem(accountId), std::nullopt);
    }

    auto engine = makeEngine();
    // The engine was built while the right password was stored. That its login now fails shows
    // that credentials are read from the keychain when needed, not fixed at construction.
    keychain.set(std::string_view("not the password"), passwordItem);
    // The second round shows that a stored problem does not keep the engine from trying again, and
    // that it survives another refusal.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            engine->sync({});
            ADD_FAILURE() << "sync succeeded";
        } catch (const MailServerError& error) {
            EXPECT_EQ(error.kind(), MailServerError::Case::wrongPassword);
        }
        EXPECT_EQ(Ingestion(store).problem(accountId), AccountProblem::passwordRejected);
    }
    EXPECT_EQ(Ingestion(store).account(accountId)->status, AccountStatus::error);

    // The same engine recovers once the entry is corrected, with no need to build a new one. The
    // successful sync clears the problem and sets the account back to active.
    keychain.set(server->password(), passwordItem);
    engine->sync({});
    EXPECT_EQ(Ingestion(store).problem(accountId), std::nullopt);
    EXPECT_EQ(Ingestion(store).account(accountId)->status, AccountStatus::active);
}

TEST_F(IMAPSyncE2ETest, BodiesAndAttachmentsAreFetchedOnceAndThenServedFromTheStore)
{
    // Must match the decoded base64 part of the message below, including the final newline; change
    // both together.
    const std::string pdf = "%PDF-1.4 corvane test bytes\n";
    server->saveAll("Files",
        {"From: a@example.org\r\nSubject: report\r\nMessage-ID: <report@example.org>\r\nMIME-Version: 1.0\r\n"
         "Content-Type: multipart/mixed; boundary=outer\r\n\r\n"
         "--outer\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nThe report is attached.\r\n"
         "--outer\r\nContent-Type: application/pdf; name=report.pdf\r\n"
         "Content-Disposition: attachment; filename=report.pdf\r\nContent-Transfer-Encoding: base64\r\n\r\n"
         "JVBERi0xLjQgY29ydmFuZSB0ZXN0IGJ5dGVzCg==\r\n"
         "--outer--\r\n"});
    auto engine = makeEngine();
    engine->sync({});
    const std::int64_t messageId = stored("Files", "report").id;

    // The sync itself leaves attachments unindexed, so the first call finds one to do and the
    // second, below, finds none.
    EXPECT_EQ(engine->indexAttachments(10, {}), 1);
    const auto parts = ReaderStore(store).attachments(messageId);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].filename, "report.pdf");
    EXPECT_EQ(engine->indexAttachments(10, {}), 0);

    // Besides returning the decoded bytes, this stores them as a blob. The record in parts was
    // read beforehand and does not know of it, so it is read again below.
    EXPECT_EQ(engine->fetchAttachment(parts[0], {}), toBytes(pdf));

    // Closing drops the open connection, so any contact with the server would have to make a new
    // client. The counter and the log then check separately that none took place.
    engine->close();
    server->clearRawlog();
    clientsMade = 0;
    const Attachment again = *ReaderStore(store).attachment(*parts[0].id);
    ASSERT_TRUE(again.blob.has_value());
    EXPECT_EQ(engine->fetchAttachment(again, {}), toBytes(pdf));
    EXPECT_EQ(clientsMade, 0);
    EXPECT_EQ(server->rawlog(), "");

    // Comes after the checks for no connection, because fetching the body may open one.
    EXPECT_THAT(engine->fetchBody(messageId, {}), HasSubstr("The report is attached."));
}

// HTML-only mail through the engine as the application builds it (only the test CA added): its
// body gets the HTML's text, which the search then finds.
TEST_F(IMAPSyncE2ETest, HTMLOnlyMailSyncedThroughTheAppsEngineIsFoundByItsText)
{
    server->saveAll("INBOX",
        {"From: News <news@example.org>\r\nTo: anna@example.org\r\nSubject: Weekly\r\n"
         "Message-ID: <weekly@example.org>\r\nMIME-Version: 1.0\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
         "<html><body><p>The <b>marmalade</b> festival opens on Friday.</p></body></html>\r\n"});
    NetworkIMAPClient::Options imap;
    imap.trustRootFile = server->caFile();
    const ServerEndpoint endpoint{"localhost", server->implicitTLSPort(), ServerSecurity::tls};
    // Unlike makeEngine, this leaves the choice of engine and client to the application's own
    // builder, and the account comes from its stored row.
    const std::shared_ptr<AccountSyncEngine> engine = ProviderEngines::builder(imap)(ProviderEngines::Request{
        .account = *Ingestion(store).account(accountId),
        .store = store,
        .settings = IMAPAccounts::Settings{.email = "anna@example.org",
            .imap = endpoint,
            .smtp = {"localhost", 1, ServerSecurity::tls},
            .username = server->user()},
        .credentials = IMAPCredentials::fromKeychain(keychain, passwordItem, server->user())});
    ASSERT_TRUE(engine);

    engine->sync({});
    const std::int64_t messageId = stored("INBOX", "Weekly").id;
    // The word and its neighbour are split by a tag in the HTML, so finding them as one phrase
    // shows that the markup was removed without breaking up the text.
    EXPECT_THAT(engine->fetchBody(messageId, {}), HasSubstr("marmalade festival"));

    // The search runs after the body was fetched. The word occurs in neither the subject nor the
    // addresses, so a hit must come from the body's text.
    const auto found = store.database()->reader().read(
        [&](Connection& db) { return SearchStore::search(db, "marmalade", 10, clock->now()); });
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].id, messageId);
}

}  // namespace
}  // namespace corvane
