/*
 * Drives the sync engine through the real network client over TLS to a scripted server on the
 * loopback address, and checks the outcome in the store and in the lines the server received. A
 * test fills the shared inbox, builds an engine and calls sync; the serving function then answers
 * each command from that inbox, so a change made between two syncs is what the next one finds. Its
 * mutex covers that sharing between the session and the test. Rows are looked up by a remote id
 * made of UIDVALIDITY, UID and folder, so the inbox's UIDVALIDITY must stay the one the rows were
 * stored under.
 */
#include "CoreModel/Account.h"
#include "Providers/IMAP/IMAPSync.h"
#include "Providers/IMAP/NetworkIMAPClient.h"
#include "ScriptedIMAPServer.h"
#include "Storage/AccountStore.h"
#include "StoreTest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvane {
namespace {

using testing::ScriptedIMAPServer;
using Session = ScriptedIMAPServer::Session;

// The one folder, INBOX, as the server keeps it; the test changes it between syncs.
struct ServerInbox {
    struct Message {
        std::uint32_t uid = 0;
        std::string flags;
        std::string raw;
    };

    std::mutex mutex;
    // Zero stands for a folder with no usable UIDVALIDITY; rows synced under it get remote ids
    // such as 0:1:INBOX.
    std::uint32_t uidValidity = 0;
    std::uint64_t highestModSeq = 7;
    // Kept in ascending UID order: the position plus one is the sequence number, and UIDNEXT is
    // taken from the last entry.
    std::vector<Message> messages;
};

// Expands an IMAP sequence set, so "1:3,7" gives 1, 2, 3 and 7. Both ends of a range must be
// numbers, because std::stoul throws on "*".
std::vector<std::uint32_t> uidsOf(const std::string& set)
{
    std::vector<std::uint32_t> uids;
    std::stringstream items(set);
    for (std::string item; std::getline(items, item, ',');) {
        const auto colon = item.find(':');
        // With no colon, find returns npos and substr takes the whole item, so a single UID is
        // read by the same expression as the start of a range.
        const auto first = static_cast<std::uint32_t>(std::stoul(item.substr(0, colon)));
        const auto last = colon == std::string::npos ? first : static_cast<std::uint32_t>(std::stoul(item.substr(colon + 1)));
        for (std::uint32_t uid = first; uid <= last; ++uid) {
            uids.push_back(uid);
        }
    }
    return uids;
}

// Builds one untagged FETCH line. The command text decides the items: a body request gets the raw
// message, any other gets flags, and the envelope data is added when ENVELOPE was asked for.
std::string fetchResponse(std::size_t number, const ServerInbox::Message& message, const std::string& command)
{
    const std::string uid = std::to_string(message.uid);
    const std::string size = std::to_string(message.raw.size());
    std::string items = "UID " + uid;
    if (command.find("BODY.PEEK[]") != std::string::npos) {
        // The literal's announced size must equal the bytes that follow it, or the client would
        // lose its place in the stream.
        items += " BODY[] {" + size + "}\r\n" + message.raw;
    } else {
        items += " FLAGS (" + message.flags + ")";
        if (command.find("ENVELOPE") != std::string::npos) {
            // One address serves as from, sender and reply-to; the four NILs after them are to,
            // cc, bcc and in-reply-to, and the Message-ID closes the envelope.
            const std::string anna = "((\"Anna\" NIL \"anna\" \"example.org\"))";
            items += " INTERNALDATE \"01-Jan-2024 10:00:00 +0000\" RFC822.SIZE " + size
                + " ENVELOPE (\"Mon, 1 Jan 2024 10:00:00 +0000\" \"Message " + uid + "\" " + anna + " " + anna + " "
                + anna + " NIL NIL NIL NIL \"<" + uid + "@example.org>\")"
                + " BODYSTRUCTURE (\"TEXT\" \"PLAIN\" (\"CHARSET\" \"us-ascii\") NIL NIL \"7BIT\" " + size + " 1)";
        }
    }
    return "* " + std::to_string(number) + " FETCH (" + items + ")\r\n";
}

// Answers what the engine asks of a server with CONDSTORE and QRESYNC, from the inbox.
void serve(Session& session, ServerInbox& inbox)
{
    session.greetAndLogIn("IMAP4rev1 UIDPLUS ENABLE CONDSTORE QRESYNC");
    while (const auto line = session.readLine()) {
        const std::string& tag = session.tag();
        // Drops the tag and the space after it, so "A1 SELECT INBOX" becomes "SELECT INBOX". The
        // std::min keeps a line holding only a tag from making substr throw.
        const std::string command = line->substr(std::min(line->size(), tag.size() + 1));
        // Held until the reply is sent, so one answer never mixes the inbox from before and after
        // a test's change.
        std::lock_guard lock(inbox.mutex);
        std::string answer;
        if (command.starts_with("ENABLE")) {
            answer = "* ENABLED QRESYNC CONDSTORE\r\n";
        } else if (command.starts_with("LIST")) {
            answer = "* LIST (\\HasNoChildren) \"/\" INBOX\r\n";
        } else if (command.starts_with("SELECT")) {
            // UIDNEXT is one above the last UID, or 1 for an empty folder: with UIDs 1 and 2 it is
            // 3.
            answer = "* FLAGS (\\Seen \\Flagged \\Answered \\Deleted \\Draft)\r\n* "
                + std::to_string(inbox.messages.size()) + " EXISTS\r\n* OK [UIDVALIDITY "
                + std::to_string(inbox.uidValidity) + "] UIDs\r\n* OK [UIDNEXT "
                + std::to_string(inbox.messages.empty() ? 1 : inbox.messages.back().uid + 1) + "] next\r\n"
                + "* OK [HIGHESTMODSEQ " + std::to_string(inbox.highestModSeq) + "] modseq\r\n";
        } else if (command.starts_with("UID SEARCH")) {
            answer = "* SEARCH";
            for (const auto& message : inbox.messages) {
                answer += " " + std::to_string(message.uid);
            }
            answer += "\r\n";
        } else if (command.starts_with("UID FETCH")) {
            // The set starts at offset 10, right after "UID FETCH ", and runs to the next space:
            // "UID FETCH 1:2 (FLAGS)" gives "1:2".
            const std::string set = command.substr(10, command.find(' ', 10) - 10);
            for (const std::uint32_t uid : uidsOf(set)) {
                for (std::size_t index = 0; index < inbox.messages.size(); ++index) {
                    // A UID that is not in the inbox adds nothing to the answer, and the command
                    // still completes with OK, as IMAP has it for UID FETCH.
                    if (inbox.messages[index].uid == uid) {
                        answer += fetchResponse(index + 1, inbox.messages[index], command);
                    }
                }
            }
        } else if (command.starts_with("LOGOUT")) {
            // The session ends here; the other commands share the tagged OK below, including those
            // no branch recognises.
            session.send("* BYE\r\n" + tag + " OK bye\r\n");
            return;
        }
        session.send(answer + tag + " OK done\r\n");
    }
}

class UnusedSMTPClient final : public SMTPClient {
public:
    // These tests only sync and fetch, so a submission is a mistake and throws instead of passing
    // unnoticed.
    void send(const Bytes&, const std::string&, const std::vector<std::string>&, const MailCredentials&,
        std::stop_token) override
    {
        throw std::logic_error("unexpected submission");
    }
};

// The engine over the real client against a scripted server, for what no real server does.
class IMAPSyncScriptedServerTest : public testing::StoreTest {
protected:
    void SetUp() override
    {
        Account row;
        row.email = "anna@example.org";
        row.displayName = "Anna";
        row.color = "blue";
        accountId = *AccountStore(store).save(row).id;
    }

    // The client factory captures this fixture, so the engine must not outlive it. Each call of
    // the factory makes a new client for the same server.
    IMAPSync engine()
    {
        return IMAPSync(
            accountId, store, IMAPSync::defaultInitialCount, false, std::make_shared<UnusedSMTPClient>(),
            [] { return MailCredentials{"anna", "secret"}; },
            [this] {
                NetworkIMAPClient::Options options;
                // The client checks TLS against the scripted server's own certificate, which no
                // system root would vouch for.
                options.trustRootFile = server.certificateFile();
                options.commandTimeout = std::chrono::seconds(5);
                return std::make_unique<NetworkIMAPClient>(
                    ServerEndpoint{"127.0.0.1", server.port(), ServerSecurity::tls}, std::move(options));
            });
    }

    // Reads an integer column of one message, found by the remote id built from the inbox's
    // current UIDVALIDITY: UID 2 under 9 is 9:2:INBOX.
    std::int64_t column(const std::string& name, std::uint32_t uid)
    {
        return integer("SELECT " + name + " FROM message WHERE remote_id = '" + std::to_string(inbox.uidValidity) + ":"
            + std::to_string(uid) + ":INBOX'");
    }

    std::vector<std::string> sent(const std::string& word) const
    {
        std::vector<std::string> lines;
        for (const std::string& line : server.received()) {
            if (line.find(word) != std::string::npos) {
                lines.push_back(line);
            }
        }
        return lines;
    }

    // Declared before the server, whose session callback uses it: members are destroyed in reverse
    // order, so the inbox outlives the server.
    ServerInbox inbox;
    ScriptedIMAPServer server{[this](Session& session) { serve(session, inbox); }};
    std::int64_t accountId = 0;
};

TEST_F(IMAPSyncScriptedServerTest, AFolderWithoutUIDValidityKeepsSyncingWithoutModSequenceCursors)
{
    // UIDVALIDITY keeps its default of 0 here, while the server still announces CONDSTORE and
    // QRESYNC, so only the missing validity can hold the engine back from using them.
    inbox.messages = {{1, "\\Seen", "Subject: one\r\n\r\none\r\n"}, {2, "", "Subject: two\r\n\r\ntwo\r\n"}};
    IMAPSync imap = engine();
    ASSERT_NO_THROW(imap.sync({}));
    EXPECT_EQ(column("is_seen", 1), 1);
    EXPECT_EQ(column("is_flagged", 2), 0);

    {
        std::lock_guard lock(inbox.mutex);
        inbox.messages[1].flags = "\\Flagged";
        // Raised along with the flags, as a CONDSTORE server would do, so a cursor saved at 7
        // would have had something to report.
        inbox.highestModSeq = 8;
    }
    // The second run starts from whatever the first one saved, so a cursor stored along the way
    // would show up in its commands.
    for (int run = 0; run < 2; ++run) {
        ASSERT_NO_THROW(imap.sync({})) << run;
    }
    // Every known message's flags are asked for again, so the change arrives.
    EXPECT_EQ(column("is_flagged", 2), 1);
    // The opening parenthesis picks out the SELECT parameter, since an ENABLE command naming
    // QRESYNC is allowed.
    EXPECT_TRUE(sent("QRESYNC (").empty());
    EXPECT_TRUE(sent("CHANGEDSINCE").empty());
    imap.close();
}

// A multipart body `levels` deep, which the MIME parser takes quadratic time over.
std::string nestedMessage(int levels)
{
    std::string message = "Subject: deep\r\nMIME-Version: 1.0\r\n";
    for (int level = 0; level < levels; ++level) {
        // Each level opens a multipart and its first delimiter but never closes it; the innermost
        // part is plain text.
        message += "Content-Type: multipart/mixed; boundary=\"b" + std::to_string(level) + "\"\r\n\r\n--b"
            + std::to_string(level) + "\r\n";
    }
    return message + "Content-Type: text/plain\r\n\r\nhidden\r\n";
}

TEST_F(IMAPSyncScriptedServerTest, ABodyNestedTooDeeplyIsStoredAsUndecodableWithoutBeingParsed)
{
    inbox.uidValidity = 9;
    // The plain message sits beside the deep one to show that refusing one body leaves the other
    // readable.
    inbox.messages = {{1, "", "Subject: plain\r\nContent-Type: text/plain\r\n\r\nreadable\r\n"},
        {2, "", nestedMessage(5000)}};
    IMAPSync imap = engine();
    ASSERT_NO_THROW(imap.sync({}));

    EXPECT_EQ(imap.fetchBody(column("id", 1), {}), "readable\r\n");
    // A refused body comes back as empty text, not as an exception.
    EXPECT_EQ(imap.fetchBody(column("id", 2), {}), "");
    EXPECT_EQ(integer("SELECT count(*) FROM message WHERE remote_id = '9:1:INBOX' AND body_state = 'full'"), 1);
    // Fetched and kept as undecodable, so it is not fetched again.
    EXPECT_EQ(integer("SELECT count(*) FROM message WHERE remote_id = '9:2:INBOX' AND body_state = 'partial'"), 1);
    EXPECT_EQ(integer("SELECT count(*) FROM attachment"), 0);
    imap.close();
}

}  // namespace
}  // namespace corvane
