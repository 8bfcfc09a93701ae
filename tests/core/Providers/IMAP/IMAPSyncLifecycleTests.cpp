/*
 * Runs IMAPSync against a scripted client and a real store, to check when it connects, reuses or
 * drops a connection and which failures are stored as an account problem. The fixture saves an
 * account with one INBOX message, and its engine asks for credentials and a new client through
 * callbacks. The clients share one script and one log, so the order of calls can be compared
 * across reconnects. Tests change the script or the credentials between operations to make the
 * next call fail or succeed.
 */
#include "CoreModel/Account.h"
#include "CoreModel/AccountProblem.h"
#include "Ingestion/Ingestion.h"
#include "Platform/CancellationError.h"
#include "Providers/IMAP/IMAPSync.h"
#include "Providers/MailServerError.h"
#include "Security/KeychainStore.h"
#include "Storage/AccountStore.h"
#include "Storage/AttachmentStore.h"
#include "Storage/MessageStore.h"
#include "StoreTest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvane {
namespace {

using ::testing::ElementsAre;

// A client whose connect, select and folder listing follow the test's script; a folder is created
// with nothing more, and the other calls are not expected. A stop requested on the token a call
// was given ends the call, as on a network client. Every call is logged to the shared log, so a
// test sees which client did what.
class ScriptedClient final : public IMAPClient {
public:
    // By default all steps succeed, and the folder reports uidValidity 7, which matches the
    // fixture's message. A test replaces just the step it is about.
    struct Script {
        std::function<void()> connect = [] {};
        std::function<IMAPSelection()> select = [] { return IMAPSelection{.uidValidity = 7, .uidNext = 2}; };
        std::function<void()> list = [] {};
        std::vector<std::string> log;
    };

    explicit ScriptedClient(Script& script)
        : script_(script)
    {
    }

    void connect(const MailCredentials& credentials, std::stop_token) override
    {
        // Logged before the script runs, so an attempt that then fails still shows in the log.
        script_.log.push_back("connect " + credentials.username);
        script_.connect();
    }
    void disconnect() noexcept override { script_.log.push_back("disconnect"); }
    bool supportsCondStore() const override { return true; }
    bool supportsQResync() const override { return true; }
    bool supportsMove() const override { return true; }
    IMAPSelection select(const std::string& path, bool, std::stop_token) override
    {
        script_.log.push_back("select " + path);
        return script_.select();
    }
    void store(std::uint32_t uid, std::optional<bool> seen, std::optional<bool> flagged, std::optional<bool> answered,
        std::stop_token) override
    {
        // Spells out each flag that was passed, for example "store 42 +seen", so a test also
        // notices a flag that should have been left alone.
        script_.log.push_back("store " + std::to_string(uid) + (seen ? (*seen ? " +seen" : " -seen") : "")
            + (flagged ? (*flagged ? " +flagged" : " -flagged") : "") + (answered ? " answered" : ""));
    }

    std::vector<IMAPFolder> listFolders(std::stop_token stop) override
    {
        script_.log.push_back("list");
        script_.list();
        // Checked after the script has run, so a stop requested during the listing ends this call
        // and not a later one.
        throwIfStopped(stop);
        return {};
    }
    IMAPResync selectResync(const std::string&, std::uint32_t, std::uint64_t, std::stop_token) override
    {
        unexpected();
    }
    std::vector<std::uint32_t> allUIDs(std::stop_token) override { unexpected(); }
    std::vector<IMAPHeader> headers(const std::vector<std::uint32_t>&, std::stop_token) override { unexpected(); }
    std::map<std::uint32_t, IMAPFlags> flags(
        const std::vector<std::uint32_t>&, std::optional<std::uint64_t>, std::stop_token) override
    {
        unexpected();
    }
    IMAPBody body(std::uint32_t, std::stop_token) override { unexpected(); }
    void append(const std::string&, const Bytes&, bool, std::stop_token) override { unexpected(); }
    void appendDraft(const std::string&, const Bytes&, std::stop_token) override { unexpected(); }
    void remove(const std::vector<std::uint32_t>&, std::stop_token) override { unexpected(); }
    std::optional<CopyUID> move(std::uint32_t, const std::string&, std::stop_token) override { unexpected(); }
    void createFolder(const std::string& path, std::stop_token stop) override
    {
        // Checked before logging, so a creation that was stopped leaves no "create" entry.
        throwIfStopped(stop);
        script_.log.push_back("create " + path);
    }
    void renameFolder(const std::string&, const std::string&, std::stop_token) override { unexpected(); }
    void deleteFolder(const std::string&, std::stop_token) override { unexpected(); }
    std::vector<std::uint32_t> search(const std::string&, std::stop_token) override { unexpected(); }
    std::unique_ptr<IMAPIdleEvents> idle(const std::string&, std::stop_token) override { unexpected(); }

private:
    // Being noreturn lets the overrides that return a value consist of this call alone. The
    // logic_error is not one of the error types the tests expect, so an EXPECT_THROW for those
    // would fail on it.
    [[noreturn]] static void unexpected() { throw std::logic_error("unexpected client call"); }
    static void throwIfStopped(std::stop_token stop)
    {
        if (stop.stop_requested()) {
            throw CancellationError();
        }
    }

    // Owned by the fixture and not by the client, so the log outlives each connection.
    Script& script_;
};

// These tests never send mail, so a submission is an error in itself.
class UnusedSMTPClient final : public SMTPClient {
public:
    void send(const Bytes&, const std::string&, const std::vector<std::string>&, const MailCredentials&,
        std::stop_token) override
    {
        throw std::logic_error("unexpected submission");
    }
};

class IMAPSyncLifecycleTest : public testing::StoreTest {
protected:
    // The account is saved first, because the mailbox and the message both need its id. The remote
    // id "7:42:INBOX" stands for uidValidity 7, uid 42 and the path INBOX, which is where the
    // "store 42" entries in the logs come from.
    void SetUp() override
    {
        Account row;
        row.email = "anna@example.org";
        row.displayName = "Anna";
        row.color = "blue";
        accountId = *AccountStore(store).save(row).id;
        Ingestion(store).syncMailboxes(accountId, {Mailbox(std::nullopt, accountId, "INBOX", "Inbox")}, true);
        messageId = Ingestion(store)
                        .applyRemoteMessages(accountId,
                            {RemoteMessage{Message{.remoteId = "7:42:INBOX", .fromAddr = "a@example.org"}, std::nullopt,
                                {"INBOX"}}})
                        .at(0);
    }

    // The callbacks hold this and read the members when they are called, so a test may replace the
    // credentials or the script after the engine was made. The engine must not outlive the
    // fixture.
    IMAPSync engine()
    {
        return IMAPSync(
            accountId, store, 300, false, smtp,
            [this] {
                // Counted before the read, so a failing read counts as well. The tests use the
                // count to tell how often the engine logged in.
                ++credentialReads;
                return credentials();
            },
            [this] { return std::make_unique<ScriptedClient>(script); });
    }

    // Reads from the store each time, so it shows what was really saved.
    std::optional<AccountProblem> problem() { return Ingestion(store).problem(accountId); }

    ScriptedClient::Script script;
    std::shared_ptr<SMTPClient> smtp = std::make_shared<UnusedSMTPClient>();
    std::function<MailCredentials()> credentials = [] { return MailCredentials{"anna", "secret"}; };
    int credentialReads = 0;
    std::int64_t accountId = 0;
    std::int64_t messageId = 0;
};

TEST_F(IMAPSyncLifecycleTest, OperationsShareOneConnectionUntilOneFailsAndTheNextConnectsAfresh)
{
    IMAPSync imap = engine();
    imap.setSeen(messageId, true, {});
    imap.setFlagged(messageId, false, {});
    // Two operations and one read of the credentials: the second went over the open connection.
    EXPECT_EQ(credentialReads, 1);

    script.select = []() -> IMAPSelection { throw MailServerError::unreachable("imap.example.org"); };
    EXPECT_THROW(imap.setSeen(messageId, false, {}), MailServerError);
    // The uidValidity has to remain 7, otherwise the message would no longer belong to the folder
    // and the retry would fail for another reason.
    script.select = [] { return IMAPSelection{.uidValidity = 7, .uidNext = 43}; };
    imap.setSeen(messageId, false, {});
    EXPECT_EQ(credentialReads, 2);
    // INBOX is selected anew for each operation, even on a shared connection. The failed select is
    // followed by a disconnect and no store, and the next operation begins with a connect. There
    // is no disconnect at the end because the engine is still alive.
    EXPECT_THAT(script.log,
        ElementsAre("connect anna", "select INBOX", "store 42 +seen", "select INBOX", "store 42 -flagged",
            "select INBOX", "disconnect", "connect anna", "select INBOX", "store 42 -seen"));
    // An unreachable server is not a matter for the user's password, so no problem is stored.
    EXPECT_EQ(problem(), std::nullopt);
}

TEST_F(IMAPSyncLifecycleTest, AFolderOperationEndsAtTheCallersStop)
{
    std::stop_source stop;
    // The user cancels while the server lists the folders.
    script.list = [&] { stop.request_stop(); };
    IMAPSync imap = engine();
    EXPECT_THROW(imap.createFolder("Kvitton", std::nullopt, stop.get_token()), CancellationError);
    // No "create" follows the listing, and the connection is dropped instead of being kept after
    // the interrupted command.
    EXPECT_THAT(script.log, ElementsAre("connect anna", "list", "disconnect"));
}

TEST_F(IMAPSyncLifecycleTest, AFlagIsNotStoredWhenTheFolderNowHasAnotherUIDValidity)
{
    // The message was stored under uidValidity 7. With 8 the old uids are void, and uid 42 might
    // now be another message, so storing the flag could change the wrong one.
    script.select = [] { return IMAPSelection{.uidValidity = 8, .uidNext = 43}; };
    IMAPSync imap = engine();
    for (const bool flagged : {true, false}) {
        // A try block instead of EXPECT_THROW, because the error's value is compared and not just
        // its type.
        try {
            flagged ? imap.setFlagged(messageId, true, {}) : imap.setSeen(messageId, true, {});
            ADD_FAILURE() << "the flag was stored";
        } catch (const MailServerError& error) {
            EXPECT_EQ(error, MailServerError::mailboxMissing("INBOX"));
        }
    }
    // Both operations stop after the select without a store, and each one drops its connection.
    EXPECT_THAT(script.log,
        ElementsAre("connect anna", "select INBOX", "disconnect", "connect anna", "select INBOX", "disconnect"));
}

TEST_F(IMAPSyncLifecycleTest, AMessageWhoseRemoteIdDoesNotParseIsIndexedOnceWithoutTheServer)
{
    const std::int64_t unparsable = Ingestion(store)
                                        .applyRemoteMessages(accountId,
                                            {RemoteMessage{Message{.remoteId = "not-a-uid", .fromAddr = "b@example.org"},
                                                std::nullopt, {"INBOX"}}})
                                        .at(0);
    // Marks the message as having attachments, which makes it a candidate for indexing. The
    // fixture's own message stays unmarked.
    AttachmentStore(store).markHasAttachments(accountId, {"not-a-uid"});
    IMAPSync imap = engine();
    // The message counts as handled although its id gives no uid to fetch. Its attachment mark is
    // cleared, and without that each run would pick it up again.
    EXPECT_EQ(imap.indexAttachments(10, {}), 1);
    EXPECT_EQ(imap.indexAttachments(10, {}), 0) << "not handed back";
    EXPECT_FALSE(MessageStore(store).message(unparsable)->hasAttachments);
    EXPECT_TRUE(script.log.empty()) << "nothing to ask the server";
}

TEST_F(IMAPSyncLifecycleTest, OnlyALoginTheServerRefusedStoresTheRejectedPassword)
{
    struct Case {
        const char* name;
        std::function<void()> connect;
        std::function<IMAPSelection()> select;
        bool stored;
    };
    const auto fine = [] {};
    const auto selected = [] { return IMAPSelection{.uidValidity = 7}; };
    // The place of the failure decides, not only its kind: wrongPassword from the connect is
    // stored, but the same error from the select is not. In the first three rows the connect
    // throws, so their select is never reached.
    const Case cases[] = {
        {"login refused", [] { throw MailServerError::wrongPassword(); }, selected, true},
        {"connection dropped at login", [] { throw MailServerError::unreachable("h"); }, selected, false},
        {"certificate", [] { throw MailServerError::certificate("h"); }, selected, false},
        {"a command's failure that reads like a refused login", fine,
            []() -> IMAPSelection { throw MailServerError::wrongPassword(); }, false},
        {"server error", fine, []() -> IMAPSelection { throw MailServerError::protocolError("BAD"); }, false},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Clears what the row before may have stored, since the rows share one account.
        Ingestion(store).setProblem(std::nullopt, accountId);
        script.connect = testCase.connect;
        script.select = testCase.select;
        // A new engine for each row, so that every row goes through the connect step.
        EXPECT_THROW(engine().setSeen(messageId, true, {}), MailServerError);
        EXPECT_EQ(problem(), testCase.stored ? std::optional(AccountProblem::passwordRejected) : std::nullopt);
    }
}

TEST_F(IMAPSyncLifecycleTest, CredentialsFailuresComeThroughUnchangedAndOnlyAMissingPasswordStoresTheProblem)
{
    // A keychain that can't be reached says nothing about the password, so its error reaches the
    // caller with its own type and the account stays without a problem.
    credentials = []() -> MailCredentials {
        throw KeychainStore::KeychainError::unexpectedStatus(KeychainStore::KeychainError::notAvailable, "no service");
    };
    EXPECT_THROW(engine().setSeen(messageId, true, {}), KeychainStore::KeychainError);
    EXPECT_EQ(problem(), std::nullopt);

    // Here the credentials callback itself reports the password as wrong, and this is stored just
    // like a refusal by the server.
    credentials = []() -> MailCredentials { throw MailServerError::wrongPassword(); };
    EXPECT_THROW(engine().setSeen(messageId, true, {}), MailServerError);
    EXPECT_EQ(problem(), AccountProblem::passwordRejected);
    // Neither reached the server.
    EXPECT_TRUE(script.log.empty());
}

}  // namespace
}  // namespace corvane
