/*
 * Checks what the sync engine does around sending and moving mail, with a recording IMAP client
 * and a recording SMTP client in place of a network. The fixture holds one script; the clients the
 * engine creates refer to it, so a test can replace a scripted answer after building the engine
 * and read all IMAP activity from one log. A send goes to SMTP first, then files the copy in Sent,
 * marks the parent as answered and syncs Sent. Tests compare the log's contents and order with the
 * rows left in the store.
 */
#include "Senders/SenderPolicy.h"
#include "CoreModel/Account.h"
#include "MIME/OutgoingMessage.h"
#include "Providers/IMAP/IMAPSync.h"
#include "Providers/MailServerError.h"
#include "Storage/AccountStore.h"
#include "Storage/MessageStore.h"
#include "StoreTest.h"
#include "Ingestion/Ingestion.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvane {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

// What the client does, and the log of what it was asked, shared by every client the engine makes.
struct Script {
    // UIDVALIDITY 7 matches the stored ids such as 7:42:INBOX, so by default the engine may trust
    // the UIDs it has stored.
    std::function<IMAPSelection(const std::string&)> select
        = [](const std::string&) { return IMAPSelection{.uidValidity = 7, .uidNext = 50}; };
    std::function<void(const std::string&)> append = [](const std::string&) {};
    // No value means the server did not report the UID of the copy, which makes the engine look
    // for it.
    std::function<std::optional<IMAPClient::CopyUID>()> move = [] { return std::nullopt; };
    std::function<std::vector<std::uint32_t>(const std::string&)> search
        = [](const std::string&) { return std::vector<std::uint32_t>(); };
    std::vector<std::string> log;
};

// Every call is logged; a folder sync sees an empty folder.
class RecordingClient final : public IMAPClient {
public:
    explicit RecordingClient(Script& script)
        : script_(script)
    {
    }

    // Connecting, listing and reading leave no log entry, so the exact comparisons below concern
    // only selections, searches and changes.
    void connect(const MailCredentials&, std::stop_token) override { }
    void disconnect() noexcept override { }
    bool supportsCondStore() const override { return false; }
    // With this false the engine has no reason to call selectResync, which throws if it does.
    bool supportsQResync() const override { return false; }
    bool supportsMove() const override { return true; }
    std::vector<IMAPFolder> listFolders(std::stop_token) override { return {}; }
    IMAPSelection select(const std::string& path, bool, std::stop_token) override
    {
        script_.log.push_back("select " + path);
        return script_.select(path);
    }
    IMAPResync selectResync(const std::string&, std::uint32_t, std::uint64_t, std::stop_token) override
    {
        throw std::logic_error("unexpected resync");
    }
    std::vector<std::uint32_t> allUIDs(std::stop_token) override { return {}; }
    std::vector<IMAPHeader> headers(const std::vector<std::uint32_t>&, std::stop_token) override { return {}; }
    std::map<std::uint32_t, IMAPFlags> flags(
        const std::vector<std::uint32_t>&, std::optional<std::uint64_t>, std::stop_token) override
    {
        return {};
    }
    IMAPBody body(std::uint32_t, std::stop_token) override { return {}; }
    void store(std::uint32_t uid, std::optional<bool>, std::optional<bool>, std::optional<bool> answered,
        std::stop_token) override
    {
        // The suffix tells that an answered value was passed, not which value it was.
        script_.log.push_back("store " + std::to_string(uid) + (answered ? " answered" : ""));
    }
    void append(const std::string& path, const Bytes& message, bool seen, std::stop_token) override
    {
        // Logged before the scripted function runs, so an append that throws still appears in the
        // log.
        script_.log.push_back("append " + path + (seen ? " seen" : ""));
        script_.append(std::string(asStringView(message)));
    }
    void appendDraft(const std::string& path, const Bytes&, std::stop_token) override
    {
        script_.log.push_back("appendDraft " + path);
    }
    void remove(const std::vector<std::uint32_t>& uids, std::stop_token) override
    {
        script_.log.push_back("remove " + std::to_string(uids.size()));
    }
    std::optional<CopyUID> move(std::uint32_t uid, const std::string& destination, std::stop_token) override
    {
        script_.log.push_back("move " + std::to_string(uid) + " " + destination);
        return script_.move();
    }
    void createFolder(const std::string& path, std::stop_token) override { script_.log.push_back("create " + path); }
    void renameFolder(const std::string&, const std::string&, std::stop_token) override { }
    void deleteFolder(const std::string&, std::stop_token) override { }
    std::vector<std::uint32_t> search(const std::string& messageIdHeader, std::stop_token) override
    {
        script_.log.push_back("search " + messageIdHeader);
        return script_.search(messageIdHeader);
    }
    std::unique_ptr<IMAPIdleEvents> idle(const std::string&, std::stop_token) override
    {
        // No test here waits for server events, so an idle request fails loudly.
        throw std::logic_error("unexpected idle");
    }

private:
    // A reference, so the clients share the fixture's script and log; the fixture must outlive
    // them.
    Script& script_;
};

class RecordingSMTP final : public SMTPClient {
public:
    void send(const Bytes& raw, const std::string& from, const std::vector<std::string>& to, const MailCredentials&,
        std::stop_token) override
    {
        // Checked before recording, so a refused message does not count as a submission.
        if (failure) {
            std::rethrow_exception(failure);
        }
        submissions.push_back({std::string(asStringView(raw)), from, to});
    }

    struct Submission {
        std::string raw;
        std::string from;
        std::vector<std::string> to;
    };
    std::vector<Submission> submissions;
    std::exception_ptr failure;
};

class IMAPSyncSendingTest : public testing::StoreTest {
protected:
    void SetUp() override
    {
        Account row;
        row.email = "anna@example.org";
        row.displayName = "Anna";
        row.color = "blue";
        accountId = *AccountStore(store).save(row).id;
        // There is no mailbox with the trash role, which the last test relies on.
        Ingestion(store).syncMailboxes(accountId,
            {Mailbox(std::nullopt, accountId, "INBOX", "Inbox", std::nullopt, MailboxRole::inbox),
                Mailbox(std::nullopt, accountId, "Sent", "Sent", std::nullopt, MailboxRole::sent),
                Mailbox(std::nullopt, accountId, "Work", "Work")},
            true);
        // The parent of the replies: UIDVALIDITY 7, UID 42, in INBOX.
        parentId = storeMessage("7:42:INBOX", "<parent@example.org>");
    }

    std::int64_t storeMessage(const std::string& remoteId, const std::string& messageIdHeader)
    {
        // The folder is what follows the last colon, so 7:5:INBOX gives INBOX; a folder name
        // containing a colon would be cut short.
        const std::string folder = remoteId.substr(remoteId.rfind(':') + 1);
        return Ingestion(store)
            .applyRemoteMessages(accountId,
                {RemoteMessage{
                    Message{.remoteId = remoteId, .messageIdHeader = messageIdHeader, .fromAddr = "bo@example.org"},
                    std::nullopt, {folder}}})
            .at(0);
    }

    // Set serverSavesSent for a server that files submitted mail itself, so that the engine
    // appends no copy.
    IMAPSync engine(bool serverSavesSent = false)
    {
        return IMAPSync(
            accountId, store, 300, serverSavesSent, smtp,
            [] {
                return MailCredentials{"anna", "secret"};
            },
            [this] { return std::make_unique<RecordingClient>(script); });
    }

    MIME::OutgoingMessage reply() const
    {
        MIME::OutgoingMessage message;
        message.from = {"Anna", "anna@example.org"};
        message.to = {{std::nullopt, "bo@example.org"}};
        message.cc = {{std::nullopt, "cy@example.org"}};
        // The blind recipient has to reach the SMTP envelope and the Sent copy but not the
        // submitted headers.
        message.bcc = {{std::nullopt, "dee@example.net"}};
        message.subject = "Re: hi";
        message.body = "Hello.\n";
        message.messageId = "<reply@example.org>";
        return message;
    }

    // Empty once the row has been dropped from the store.
    std::optional<Message> row(std::int64_t id) { return MessageStore(store).message(id); }

    Script script;
    std::shared_ptr<RecordingSMTP> smtp = std::make_shared<RecordingSMTP>();
    std::int64_t accountId = 0;
    std::int64_t parentId = 0;
};

TEST_F(IMAPSyncSendingTest, ASubmittedMessageCountsAsSentWhenFilingAndFlaggingFail)
{
    IMAPSync imap = engine();
    script.append = [](const std::string&) { throw MailServerError::other("append failed"); };
    // The parent's folder was recreated: its UID may name another message now.
    script.select = [](const std::string& path) {
        // INBOX now reports 8 while the parent was stored under 7, so UID 42 can't be used; Sent
        // keeps 7.
        return IMAPSelection{.uidValidity = path == "INBOX" ? 8u : 7u, .uidNext = 50};
    };

    // SMTP has already accepted the message. An exception here would make a delivered message look
    // unsent and invite a second submission.
    EXPECT_NO_THROW(imap.send(reply(), parentId, {}));

    ASSERT_EQ(smtp->submissions.size(), 1u);
    EXPECT_THAT(smtp->submissions[0].to, ElementsAre("bo@example.org", "cy@example.org", "dee@example.net"));
    EXPECT_EQ(smtp->submissions[0].from, "anna@example.org");
    EXPECT_EQ(smtp->submissions[0].raw.find("Bcc:"), std::string::npos);
    // The local row is marked as answered even though the server could not be told.
    EXPECT_TRUE(row(parentId)->isAnswered);
    EXPECT_THAT(script.log, Contains("append Sent seen"));
    EXPECT_THAT(script.log, Not(Contains("store 42 answered")));
    // The failed exchanges did not stop the Sent sync.
    EXPECT_EQ(script.log.back(), "select Sent");
}

TEST_F(IMAPSyncSendingTest, TheSentCopyKeepsItsBccAndTheParentIsAnsweredOnTheServer)
{
    IMAPSync imap = engine();
    std::string filed;
    // Captured by reference, so filed holds the appended bytes once send returns.
    script.append = [&](const std::string& raw) { filed = raw; };
    imap.send(reply(), parentId, {});
    EXPECT_NE(filed.find("Bcc: dee@example.net"), std::string::npos);
    // INBOX still reports UIDVALIDITY 7 here, so the stored UID 42 is good and the flag goes to
    // the server.
    EXPECT_THAT(script.log, Contains("store 42 answered"));
}

TEST_F(IMAPSyncSendingTest, ARefusedSubmissionFilesAndFlagsNothing)
{
    IMAPSync imap = engine();
    smtp->failure = std::make_exception_ptr(MailServerError::rejected("RCPT TO"));
    EXPECT_THROW(imap.send(reply(), parentId, {}), MailServerError);
    // Not even a folder is selected: filing and flagging wait until the submission has succeeded.
    EXPECT_THAT(script.log, IsEmpty());
    EXPECT_FALSE(row(parentId)->isAnswered);

    // This address is not the account's. The SMTP failure is still set, so getting a SenderError
    // instead of a MailServerError shows that the sender is checked before anything is submitted.
    MIME::OutgoingMessage stranger = reply();
    stranger.from = {std::nullopt, "mallory@example.org"};
    EXPECT_THROW(imap.send(stranger, std::nullopt, {}), SenderPolicy::SenderError);
    EXPECT_THROW(imap.saveDraft(stranger, std::nullopt, std::nullopt, {}), SenderPolicy::SenderError);
    EXPECT_EQ(smtp->submissions.size(), 0u);
}

TEST_F(IMAPSyncSendingTest, AServerThatFilesSentMailItselfGetsNoCopyAndCannotTellWhatWasSent)
{
    IMAPSync imap = engine(true);
    // Without a parent there is nothing to flag, so the Sent sync is the only IMAP work left.
    imap.send(reply(), std::nullopt, {});
    EXPECT_THAT(script.log, ElementsAre("select Sent"));
    // No value means unknown, as distinct from false. The unchanged log below shows that the
    // server was not searched for the answer.
    EXPECT_EQ(imap.wasSent("<reply@example.org>", {}), std::nullopt);
    EXPECT_THAT(script.log, ElementsAre("select Sent"));
}

TEST_F(IMAPSyncSendingTest, AMoveWithoutCopyUIDTakesTheCopyFoundByMessageIdOrDropsTheRow)
{
    struct Case {
        const char* name;
        std::vector<std::uint32_t> found;
        std::optional<std::string> remoteId;
    };
    // With 3 and 9 found, the higher UID is taken as the new copy, giving 7:9:Work. With none
    // found the expected id is empty, meaning the row is gone.
    const std::vector<Case> cases{
        {"found", {3, 9}, "7:9:Work"},
        {"not found", {}, std::nullopt},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        // The script is shared between rounds, so the log of the previous one has to go before the
        // exact comparison.
        script.log.clear();
        // Stored afresh in each round, because the previous move gave the row another remote id or
        // dropped it.
        const std::int64_t id = storeMessage("7:5:INBOX", "<moved@example.org>");
        const Mailbox work(Ingestion(store).mailboxIdsByRemoteId(accountId).at("Work"), accountId, "Work", "Work");
        script.search = [&](const std::string&) { return entry.found; };

        IMAPSync imap = engine();
        imap.move(id, std::nullopt, work, {});

        // Work must be selected before the search, since IMAP searches the selected folder.
        EXPECT_THAT(
            script.log, ElementsAre("select INBOX", "move 5 Work", "select Work", "search <moved@example.org>"));
        const std::optional<Message> moved = row(id);
        EXPECT_EQ(moved ? std::optional(moved->remoteId) : std::nullopt, entry.remoteId);
    }
}

TEST_F(IMAPSyncSendingTest, MovesWithinAFolderOrToAMissingTrashNeverReachTheServer)
{
    IMAPSync imap = engine();
    // Source and destination are both INBOX, so the move ends without any command.
    imap.move(parentId, std::nullopt, Mailbox(std::nullopt, accountId, "INBOX", "Inbox"), {});
    // Caught by hand so the error's value can be compared and not just its type.
    try {
        imap.trash(parentId, std::nullopt, {});
        ADD_FAILURE() << "trashed without a trash folder";
    } catch (const MailServerError& error) {
        EXPECT_EQ(error, MailServerError::mailboxMissing("trash"));
    }
    EXPECT_THAT(script.log, IsEmpty());
    // Neither the move nor the failed trashing changed the stored row.
    EXPECT_EQ(row(parentId)->remoteId, "7:42:INBOX");
}

}  // namespace
}  // namespace corvane
