/*
 * Checks sending, drafts, archiving and folder changes of the IMAP engine end to end, with a real
 * Dovecot, a sink behind its submission service and an in-memory database. A test first syncs to
 * get its local rows, then calls the engine directly or queues a send for ActionRunner::drain to
 * carry out, and compares the server, the sink and the database. The servers are shared by the
 * suite, so SetUp empties the mailboxes and the sink and removes refusals, while the store and the
 * account row are new for each test. The lost-connection test puts a scripted SMTP server in place
 * of the submission service.
 */
#include "CoreModel/Account.h"
#include "CoreModel/MailboxRole.h"
#include "Database/Connection.h"
#include "Database/Statement.h"
#include "Folders/FolderError.h"
#include "Ingestion/Ingestion.h"
#include "MIME/OutgoingMessage.h"
#include "MailServers.h"
#include "Platform/Clock.h"
#include "Providers/IMAP/IMAPMapping.h"
#include "Providers/IMAP/IMAPSync.h"
#include "Providers/IMAP/NetworkIMAPClient.h"
#include "Providers/IMAP/NetworkSMTPClient.h"
#include "Providers/MailServerError.h"
#include "Queue/QueueStore.h"
#include "ScriptedSMTPServer.h"
#include "Storage/AccountStore.h"
#include "Storage/AppDatabase.h"
#include "Storage/MailStore.h"
#include "Storage/MessageStore.h"
#include "Storage/Records.h"
#include "Sync/ActionRunner.h"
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
#include <vector>

namespace corvane {
namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using testing::SMTPSink;
using ::testing::UnorderedElementsAre;
using namespace std::chrono_literals;

std::string incoming(const std::string& subject)
{
    return "From: Bo <bo@example.org>\r\nTo: anna@example.org\r\nSubject: " + subject
        + "\r\nDate: Tue, 4 Mar 2025 10:00:00 +0100\r\nMessage-ID: <" + subject + "@example.org>\r\n\r\nHello from "
        + subject + ".\r\n";
}

// A message with one recipient each in To, Cc and Bcc, so that the envelope can be told apart from
// the headers. Each call makes a new Message-ID, which is how two drafts with the same subject
// stay distinct.
MIME::OutgoingMessage outgoing(const std::string& subject)
{
    MIME::OutgoingMessage message;
    message.from = {"Anna", "anna@example.org"};
    message.to = {{"Bo", "bo@example.org"}};
    message.cc = {{std::nullopt, "cy@example.org"}};
    message.bcc = {{"Dee", "dee@example.net"}};
    message.subject = subject;
    message.body = "Hello.\n";
    message.date = std::chrono::system_clock::now();
    // Built from the sender, so from has to be set before this.
    message.messageId = MIME::newMessageId(message.from);
    return message;
}

class IMAPSendingE2ETest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { servers = std::make_unique<testing::MailServers>(); }
    static void TearDownTestSuite() { servers.reset(); }

    // Clears what an earlier test left on the shared servers, then creates the account row, whose
    // id the engine needs. Mailboxes and messages get local rows only when a test syncs.
    void SetUp() override
    {
        servers->sink().clearRefusals();
        servers->sink().clearMessages();
        emptyServerMailboxes();
        Account row;
        row.kind = AccountKind::imap;
        row.email = "anna@example.org";
        row.displayName = "Anna";
        row.color = "blue";
        accountId = *AccountStore(store).save(row).id;
    }
    void TearDown() override { servers->sink().clearRefusals(); }

    // Every test starts from the server's default folders, empty.
    static void emptyServerMailboxes()
    {
        // Default folders are emptied and kept; all others are deleted.
        const std::set<std::string> defaults{"INBOX", "Sent", "Drafts", "Trash", "Junk", "Archive"};
        std::istringstream list(servers->dovecot().doveadm({"mailbox", "list", "-u", servers->dovecot().user()}));
        // Sorted by length before they are deleted. A child's path contains its parent's and is
        // therefore longer: Work/Sub, with 8 characters, goes before Work, with 4.
        std::vector<std::string> others;
        for (std::string name; std::getline(list, name);) {
            if (name.empty()) {
                continue;
            }
            if (defaults.contains(name)) {
                servers->dovecot().doveadm({"expunge", "-u", servers->dovecot().user(), "mailbox", name, "all"});
            } else {
                others.push_back(name);
            }
        }
        // Children before their parents.
        std::sort(others.begin(), others.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
        for (const std::string& name : others) {
            servers->dovecot().doveadm({"mailbox", "delete", "-u", servers->dovecot().user(), name});
        }
    }

    // Submission through Dovecot to the sink, unless another SMTP client is given.
    std::shared_ptr<IMAPSync> makeEngine(std::shared_ptr<SMTPClient> smtp = nullptr)
    {
        // Replaced only when the caller gave no client, so a test can supply its own for the
        // sending side while IMAP still goes to Dovecot.
        if (!smtp) {
            NetworkSMTPClient::Options options;
            options.trustRootFile = servers->dovecot().caFile();
            smtp = std::make_shared<NetworkSMTPClient>(
                ServerEndpoint{"localhost", servers->dovecot().submissionsPort(), ServerSecurity::tls}, options);
        }
        // Credentials and the IMAP client are passed as functions, not as objects, so the engine
        // can open a new session after close(), which two tests rely on.
        return std::make_shared<IMAPSync>(
            accountId, store, IMAPSync::defaultInitialCount, false, std::move(smtp),
            [] {
                return MailCredentials{servers->dovecot().user(), servers->dovecot().password()};
            },
            [] {
                NetworkIMAPClient::Options options;
                options.trustRootFile = servers->dovecot().caFile();
                return std::make_unique<NetworkIMAPClient>(
                    ServerEndpoint{"localhost", servers->dovecot().implicitTLSPort(), ServerSecurity::tls},
                    std::move(options));
            });
    }

    // The scripted server has an authority of its own, so the client must trust that one and not
    // Dovecot's.
    std::shared_ptr<SMTPClient> scriptedSMTP(const testing::ScriptedSMTPServer& scripted)
    {
        NetworkSMTPClient::Options options;
        options.trustRootFile = scripted.authorityFile();
        return std::make_shared<NetworkSMTPClient>(
            ServerEndpoint{"localhost", scripted.port(), ServerSecurity::tls}, options);
    }

    // Returns a copy of the row, so it stays valid while the engine renames or deletes the folder.
    // If there is none, the failure is recorded and an empty row returned.
    Mailbox mailbox(const std::string& remoteId)
    {
        for (const Mailbox& row : mailboxRows()) {
            if (row.remoteId == remoteId) {
                return row;
            }
        }
        ADD_FAILURE() << "no mailbox " << remoteId;
        return {};
    }

    std::vector<Mailbox> mailboxRows()
    {
        return store.database()->reader().read([&](Connection& db) {
            return fetchAll<Mailbox>(db, "SELECT * FROM mailbox WHERE account_id = ? ORDER BY id", accountId);
        });
    }

    std::vector<std::string> mailboxRemoteIds()
    {
        std::vector<std::string> ids;
        for (const Mailbox& row : mailboxRows()) {
            ids.push_back(row.remoteId);
        }
        return ids;
    }

    std::vector<std::string> messageRemoteIds()
    {
        return store.database()->reader().read([&](Connection& db) {
            Statement statement = db.prepare("SELECT remote_id FROM message WHERE account_id = ? ORDER BY remote_id");
            statement.bindAll(accountId);
            std::vector<std::string> ids;
            while (statement.step()) {
                ids.push_back(statement.columnText(0));
            }
            return ids;
        });
    }

    // Gives the id of the local row, not the Message-ID header. The subject must match in full, so
    // "question" does not find "Re: question". It is empty when no such message has been stored.
    std::optional<std::int64_t> messageId(const std::string& subject)
    {
        return store.database()->reader().read([&](Connection& db) -> std::optional<std::int64_t> {
            Statement statement = db.prepare("SELECT id FROM message WHERE account_id = ? AND subject = ?");
            statement.bindAll(accountId, subject);
            return statement.step() ? std::optional(statement.columnInt64(0)) : std::nullopt;
        });
    }

    // Asks the server directly, so what the engine claims to have done is checked without going
    // through its client.
    static std::string serverFetch(const std::string& fields, const std::string& mailbox)
    {
        return servers->dovecot().doveadm({"fetch", "-u", servers->dovecot().user(), fields, "mailbox", mailbox});
    }

    // These are the names as people read them, such as Räkningar, while the rows in the database
    // keep the encoded form.
    static std::set<std::string> serverMailboxes()
    {
        std::istringstream list(servers->dovecot().doveadm({"mailbox", "list", "-u", servers->dovecot().user()}));
        std::set<std::string> names;
        for (std::string name; std::getline(list, name);) {
            if (!name.empty()) {
                names.insert(name);
            }
        }
        return names;
    }

    // Fetches the queue's single action. It uses EXPECT because ASSERT returns without a value and
    // can't be used in a function that returns one; an empty queue therefore gives a default
    // action after the failure is recorded.
    QueuedAction onlyRow()
    {
        const auto rows = QueueStore(store).queuedActions(accountId);
        EXPECT_EQ(rows.size(), 1u);
        return rows.empty() ? QueuedAction{} : rows.front();
    }

    static inline std::unique_ptr<testing::MailServers> servers;

    // Comes before clock and store because members are built in order: the store needs both the
    // blob path and the clock. Since the database is in memory, only blobs go into this folder.
    testing::TemporaryDirectory folder;
    std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>();
    MailStore store{AppDatabase::inMemory(), BlobStore(folder.path() / "blobs"), clock};
    std::int64_t accountId = 0;
};

TEST_F(IMAPSendingE2ETest, AReplyReachesEveryRecipientOnceWithoutBccAndIsFiledInSentWithBccAndTheParentAnswered)
{
    // The parent has to be on the server and synced before the reply is queued, because the send
    // refers to it by its local id.
    servers->dovecot().save("INBOX", incoming("question"));
    auto engine = makeEngine();
    engine->sync({});
    const std::int64_t parent = *messageId("question");

    MIME::OutgoingMessage reply = outgoing("Re: question");
    reply.inReplyTo = "<question@example.org>";
    // The parent's id ties the send to the message that must be marked as answered once the reply
    // is out.
    QueueStore(store).enqueue(MailAction::send(reply, parent), accountId, std::nullopt);
    EXPECT_EQ(ActionRunner::drain(store, accountId, *engine, clock->now()).completed, 1);

    // Asks for two messages although one is expected, so that a second copy gets two seconds to
    // turn up before the count is checked.
    const auto received = servers->sink().waitForMessages(2, 2s);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].from, "anna@example.org");
    // The Bcc recipient is in the envelope and gets the mail, but the next checks make sure that
    // neither the address nor a Bcc header is in the content others receive.
    EXPECT_THAT(received[0].recipients, ElementsAre("bo@example.org", "cy@example.org", "dee@example.net"));
    EXPECT_THAT(received[0].content, HasSubstr("Message-ID: " + reply.messageId));
    EXPECT_THAT(received[0].content, Not(HasSubstr("dee@example.net")));
    EXPECT_THAT(received[0].content, Not(HasSubstr("Bcc:")));

    // The sender's own copy does keep the Bcc header, so it is still possible to see who got the
    // message. It is filed as already read.
    const std::string sent = serverFetch("flags hdr", "Sent");
    EXPECT_THAT(sent, AllOf(HasSubstr("\\Seen"), HasSubstr("Bcc: Dee <dee@example.net>"), HasSubstr(reply.messageId)));
    EXPECT_EQ(servers->dovecot().uids("Sent").size(), 1u);
    EXPECT_THAT(serverFetch("flags", "INBOX"), HasSubstr("\\Answered"));
    EXPECT_TRUE(MessageStore(store).message(parent)->isAnswered);
    // The Sent folder was synced after filing, so the copy is already stored.
    EXPECT_TRUE(messageId("Re: question").has_value());
    // The answer goes by Message-ID: the one filed in Sent counts as sent, an unknown one does
    // not.
    EXPECT_EQ(engine->wasSent(reply.messageId, {}), true);
    EXPECT_EQ(engine->wasSent("<never@example.org>", {}), false);
}

TEST_F(IMAPSendingE2ETest, SavingADraftTwiceLeavesOneCopyWithItsBcc)
{
    auto engine = makeEngine();
    engine->sync({});
    // The two versions have the same subject but different Message-IDs, so the check below can
    // tell which one is left.
    const MIME::OutgoingMessage first = outgoing("draft");
    MIME::OutgoingMessage second = outgoing("draft");
    second.body = "Hello again.\n";

    // The returned id is the draft's Message-ID. Passing it to the next save makes that save a
    // replacement, so the old copy goes and one remains.
    const std::string firstId = engine->saveDraft(first, std::nullopt, std::nullopt, {});
    EXPECT_EQ(firstId, first.messageId);
    EXPECT_EQ(engine->saveDraft(second, firstId, std::nullopt, {}), second.messageId);

    ASSERT_EQ(servers->dovecot().uids("Drafts").size(), 1u);
    const std::string draft = serverFetch("flags hdr", "Drafts");
    EXPECT_THAT(
        draft, AllOf(HasSubstr(second.messageId), HasSubstr("\\Draft"), HasSubstr("Bcc: Dee <dee@example.net>")));

    engine->deleteDraft(second.messageId, {});
    EXPECT_THAT(servers->dovecot().uids("Drafts"), IsEmpty());
    // A copy that is gone already is no error.
    engine->deleteDraft(second.messageId, {});
}

TEST_F(IMAPSendingE2ETest, ArchivingWithoutAnArchiveFolderCreatesItAndMovesTheMessageThere)
{
    servers->dovecot().save("INBOX", incoming("keep"));
    auto engine = makeEngine();
    engine->sync({});
    // The account as a server without an archive folder leaves it locally.
    std::vector<Mailbox> withoutArchive;
    // Collects the rows except the archive's.
    for (const Mailbox& row : mailboxRows()) {
        if (row.role != MailboxRole::archive) {
            withoutArchive.push_back(row);
        }
    }
    // Syncing from this shorter list removes the archive's local row, as the next line confirms.
    // The folder on the server is not touched yet.
    Ingestion(store).syncMailboxes(accountId, withoutArchive, true);
    ASSERT_FALSE(Ingestion(store).mailbox(accountId, MailboxRole::archive));
    const std::int64_t id = *messageId("keep");
    // Dovecot creates its default folders at login: delete the archive while the session is open,
    // and start a fresh rawlog.
    engine->close();
    // Cleared after the close, so the log holds only the session that does the archiving.
    servers->dovecot().clearRawlog();
    // Makes the engine log in again. Dovecot has then already created its default folders, so the
    // Archive deleted next is not brought back by a later login.
    engine->setSeen(id, false, {});
    servers->dovecot().doveadm({"mailbox", "delete", "-u", servers->dovecot().user(), "Archive"});

    engine->archive(id, std::nullopt, {});

    // Shows that the engine created the folder by command, not Dovecot at login.
    EXPECT_THAT(servers->dovecot().rawlog(), AllOf(HasSubstr("CREATE Archive"), HasSubstr("OK Create completed")));
    EXPECT_THAT(servers->dovecot().uids("INBOX"), IsEmpty());
    const auto archived = servers->dovecot().uids("Archive");
    ASSERT_EQ(archived.size(), 1u);
    // The local row stays the same while its remote id changes to the new path and the UID the
    // server gave the copy. With the old id, the next action would look in INBOX.
    const auto parsed = IMAPMapping::parse(MessageStore(store).message(id)->remoteId);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->path, "Archive");
    EXPECT_EQ(parsed->uid, archived[0]);

    // Trash exists: the message moves on, keyed to its new place.
    engine->trash(id, std::nullopt, {});
    EXPECT_EQ(IMAPMapping::parse(MessageStore(store).message(id)->remoteId)->path, "Trash");
    EXPECT_EQ(servers->dovecot().uids("Trash").size(), 1u);
}

TEST_F(IMAPSendingE2ETest, FoldersAreCreatedRenamedWithTheirChildrenAndDeletedDeepestFirst)
{
    auto engine = makeEngine();
    engine->sync({});
    // The name is given as plain text and must be encoded for the protocol.
    engine->createFolder("Räkningar", std::nullopt, {});
    EXPECT_THAT(serverMailboxes(), Contains("Räkningar"));
    // The row keeps the name in IMAP's modified UTF-7: ä is U+00E4, whose 16 bits, padded to 18,
    // split into 0, 14 and 16, written as AOQ between & and -.
    EXPECT_THAT(mailboxRemoteIds(), Contains("R&AOQ-kningar"));
    // Differs from the existing folder only in case and is refused.
    EXPECT_THROW(engine->createFolder("räkningar", std::nullopt, {}), FolderError);

    // Workshop begins with the same letters as Work but is not below it. A rename that matched the
    // bare prefix instead of "Work/" would take it along.
    servers->dovecot().doveadm(
        {"mailbox", "create", "-u", servers->dovecot().user(), "Work", "Work/Sub", "Work/Sub/Deep", "Workshop"});
    servers->dovecot().save("Work", incoming("w1"));
    servers->dovecot().save("Work/Sub", incoming("w2"));
    servers->dovecot().save("Work/Sub/Deep", incoming("w3"));
    servers->dovecot().save("Workshop", incoming("w4"));
    engine->sync({});

    engine->renameFolder(mailbox("Work"), "Clients 2024", {});
    EXPECT_THAT(serverMailboxes(), AllOf(Contains("Clients 2024/Sub/Deep"), Not(Contains("Work"))));
    const auto mailboxes = mailboxRemoteIds();
    EXPECT_THAT(mailboxes,
        AllOf(Contains("Clients 2024"), Contains("Clients 2024/Sub"), Contains("Clients 2024/Sub/Deep"),
            Contains("Workshop"), Not(Contains("Work")), Not(Contains("Work/Sub"))));
    // Messages must follow their folders as well. Only the paths are compared, since the UIDs are
    // the server's to choose.
    std::vector<std::string> paths;
    for (const std::string& remoteId : messageRemoteIds()) {
        paths.push_back(IMAPMapping::parse(remoteId)->path);
    }
    EXPECT_THAT(paths, UnorderedElementsAre("Clients 2024", "Clients 2024/Sub", "Clients 2024/Sub/Deep", "Workshop"));
    // The rows are the same rows under the new ids: nothing had to be fetched again.
    EXPECT_EQ(engine->sync({}).updated, 0);

    // Closed and cleared, so the log shows only the commands that follow.
    engine->close();
    servers->dovecot().clearRawlog();
    engine->deleteFolder(mailbox("Clients 2024"), {});
    const std::string log = servers->dovecot().rawlog();
    const auto deep = log.find("DELETE \"Clients 2024/Sub/Deep\"");
    const auto sub = log.find("DELETE \"Clients 2024/Sub\"\r");
    const auto top = log.find("DELETE \"Clients 2024\"\r");
    ASSERT_NE(deep, std::string::npos) << log;
    ASSERT_NE(sub, std::string::npos) << log;
    ASSERT_NE(top, std::string::npos) << log;
    // Positions in the log stand for order in time. In IMAP, deleting a parent that still has
    // children can leave its name behind as one that can't be selected, so the deepest folder goes
    // first.
    EXPECT_LT(deep, sub);
    EXPECT_LT(sub, top);
    EXPECT_THAT(mailboxRemoteIds(), Not(Contains(HasSubstr("Clients 2024"))));
    // The messages of the deleted folders are gone locally too; the one in Workshop is untouched.
    EXPECT_THAT(messageRemoteIds(), ElementsAre(HasSubstr(":Workshop")));
}

TEST_F(IMAPSendingE2ETest, ATemporaryRefusalLeavesTheSendQueuedAndALaterDrainDeliversItOnce)
{
    auto engine = makeEngine();
    engine->sync({});
    const MIME::OutgoingMessage message = outgoing("later");
    QueueStore(store).enqueue(MailAction::send(message, std::nullopt), accountId, std::nullopt);

    // A reply code in the 400s means a temporary failure, so the action must stay queued and not
    // count as failed.
    servers->sink().refuse(SMTPSink::Phase::rcptTo, "451 4.7.1 Try again later");
    const DrainResult first = ActionRunner::drain(store, accountId, *engine, clock->now());
    EXPECT_TRUE(first.interrupted);
    EXPECT_EQ(first.completed, 0);
    // The action is pending again and the attempt is counted.
    const QueuedAction waiting = onlyRow();
    EXPECT_EQ(waiting.state, QueuedAction::State::pending);
    EXPECT_EQ(waiting.attempts, 1);
    EXPECT_THAT(servers->sink().messages(), IsEmpty());

    servers->sink().clearRefusals();
    // The later time is passed in, so a retry delay of up to an hour has run out without the test
    // having to sleep.
    EXPECT_EQ(ActionRunner::drain(store, accountId, *engine, clock->now() + 1h).completed, 1);
    // Asks for two again, to give a duplicate time to arrive.
    const auto received = servers->sink().waitForMessages(2, 2s);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_THAT(received[0].content, HasSubstr(message.messageId));
    EXPECT_THAT(QueueStore(store).queuedActions(accountId), IsEmpty());
}

TEST_F(IMAPSendingE2ETest, APermanentRefusalFailsTheSendAsRejected)
{
    auto engine = makeEngine();
    engine->sync({});
    QueueStore(store).enqueue(MailAction::send(outgoing("refused"), std::nullopt), accountId, std::nullopt);

    // A reply code in the 500s is final, so trying again is pointless.
    servers->sink().refuse(SMTPSink::Phase::rcptTo, "550 5.1.1 No such user");
    const DrainResult result = ActionRunner::drain(store, accountId, *engine, clock->now());
    // Dropped means that the action will not be retried. Its row stays in the queue as failed,
    // with the reason kept in lastError.
    EXPECT_EQ(result.dropped, 1);
    const QueuedAction failed = onlyRow();
    EXPECT_EQ(failed.state, QueuedAction::State::failed);
    EXPECT_EQ(failed.lastError, "imap.rejected");
    EXPECT_THAT(servers->sink().messages(), IsEmpty());
    EXPECT_THAT(servers->dovecot().uids("Sent"), IsEmpty());
}

TEST_F(IMAPSendingE2ETest, AConnectionLostAfterTheFinalDotIsNotSentAgainWhenTheSentCopyExists)
{
    // Atomic because the script counts on the server's side while the test thread is busy in
    // drain. Declared before the server, whose callback refers to it, so that it outlives it.
    std::atomic<int> deliveries{0};
    testing::ScriptedSMTPServer scripted(true, [&](testing::ScriptedSMTPServer::Session& session) {
        session.greetAndLogIn();
        session.acceptUntilFinalDot();
        ++deliveries;
        // The server has the message; the answer never comes.
    });
    // Only the sending side is scripted; the Sent folder is still the one on Dovecot.
    auto engine = makeEngine(scriptedSMTP(scripted));
    engine->sync({});
    const MIME::OutgoingMessage message = outgoing("once");
    QueueStore(store).enqueue(MailAction::send(message, std::nullopt), accountId, std::nullopt);

    const DrainResult first = ActionRunner::drain(store, accountId, *engine, clock->now());
    // The client can't know whether the message was accepted, so the action is neither completed
    // nor failed but stays pending.
    EXPECT_TRUE(first.interrupted);
    EXPECT_EQ(onlyRow().state, QueuedAction::State::pending);
    EXPECT_EQ(deliveries.load(), 1);

    // The copy the server filed for the message it took.
    servers->dovecot().save("Sent", message.rfc822(true));
    // The retry finds the Message-ID in Sent and completes the action without sending, so the
    // delivery count stays at 1.
    const DrainResult second = ActionRunner::drain(store, accountId, *engine, clock->now() + 1h);
    EXPECT_EQ(second.completed, 1);
    EXPECT_EQ(deliveries.load(), 1);
    // Stronger than the delivery count: the retry did not even open a second connection.
    EXPECT_EQ(scripted.connections(), 1);
    EXPECT_THAT(QueueStore(store).queuedActions(accountId), IsEmpty());
}

}  // namespace
}  // namespace corvane
