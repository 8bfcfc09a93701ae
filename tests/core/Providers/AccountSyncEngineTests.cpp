/*
 * Checks the behaviour AccountSyncEngine supplies itself when an engine does not override addLabel
 * or cancelScheduledSend. RecordingEngine implements the remaining operations: move stores its
 * arguments and accountId returns a constant, while the others throw. A test calls a default and
 * then looks at the recorded moves or at the MailServerError caught by thrownBy. The last test
 * overrides both defaults and calls them through the base class.
 */
#include "Providers/AccountSyncEngine.h"
#include "Providers/MailServerError.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

namespace corvane {
namespace {

// An engine that implements only what the defaults lean on and records every move it is asked for.
class RecordingEngine : public AccountSyncEngine {
public:
    struct Move {
        std::int64_t messageId;
        std::optional<Mailbox> from;
        Mailbox to;
    };

    std::vector<Move> moves;

    std::int64_t accountId() const override { return 7; }
    // Throws instead of returning a dummy value, so a default that starts to lean on another
    // operation fails its test. The exception is a logic_error, which thrownBy does not catch and
    // so cannot mistake for a refusal.
    SyncResult sync(std::stop_token) override { throw unused(); }
    std::string fetchBody(std::int64_t, std::stop_token) override { throw unused(); }
    Bytes fetchAttachment(const Attachment&, std::stop_token) override { throw unused(); }
    std::int64_t indexAttachments(std::int64_t, std::stop_token) override { throw unused(); }
    void setSeen(std::int64_t, bool, std::stop_token) override { throw unused(); }
    void setFlagged(std::int64_t, bool, std::stop_token) override { throw unused(); }
    void send(const MIME::OutgoingMessage&, std::optional<std::int64_t>, std::stop_token) override { throw unused(); }
    std::string saveDraft(const MIME::OutgoingMessage&, const std::optional<std::string>&, std::optional<std::int64_t>,
        std::stop_token) override
    {
        throw unused();
    }
    void deleteDraft(const std::string&, std::stop_token) override { throw unused(); }
    void move(std::int64_t messageId, const std::optional<Mailbox>& from, const Mailbox& to, std::stop_token) override
    {
        // Keeps copies of both mailboxes, so the record stays valid after the caller's temporaries
        // are gone.
        moves.push_back({messageId, from, to});
    }
    void archive(std::int64_t, const std::optional<Mailbox>&, std::stop_token) override { throw unused(); }
    void trash(std::int64_t, const std::optional<Mailbox>&, std::stop_token) override { throw unused(); }
    std::optional<bool> wasSent(const std::string&, std::stop_token) override { throw unused(); }

private:
    static std::logic_error unused() { return std::logic_error("not part of this test"); }
};

// Only the name and the label flag vary; addLabel accepts or refuses a mailbox by that flag in
// these tests.
Mailbox mailbox(std::string name, bool isLabel)
{
    return Mailbox(5, 7, name, name, std::nullopt, MailboxRole::custom, isLabel);
}

// Turns the expected exception into a value that can be compared. If nothing is thrown the test is
// marked as failed, and the returned placeholder is there because the function must return
// something.
MailServerError thrownBy(const std::function<void()>& operation)
{
    try {
        operation();
    } catch (const MailServerError& error) {
        return error;
    }
    ADD_FAILURE() << "no MailServerError was thrown";
    return MailServerError::other("nothing thrown");
}

TEST(AccountSyncEngineDefaults, addLabelMovesToTheLabelWithNoSource)
{
    RecordingEngine engine;
    const Mailbox label = mailbox("Work", true);

    engine.addLabel(42, label, {});

    ASSERT_EQ(engine.moves.size(), 1u);
    EXPECT_EQ(engine.moves[0].messageId, 42);
    // An empty source is what sets labelling apart from a real move: the message is not taken out
    // of any mailbox.
    EXPECT_EQ(engine.moves[0].from, std::nullopt);
    EXPECT_EQ(engine.moves[0].to, label);
}

TEST(AccountSyncEngineDefaults, addLabelRefusesAFolderWithoutReachingTheServer)
{
    RecordingEngine engine;

    const MailServerError error = thrownBy([&] { engine.addLabel(42, mailbox("Archive", false), {}); });

    EXPECT_EQ(error, MailServerError::rejected("not a label"));
    // The refusal has to come before move is called, otherwise the message would already have been
    // filed.
    EXPECT_TRUE(engine.moves.empty());
}

TEST(AccountSyncEngineDefaults, cancelScheduledSendIsRefusedAsRejected)
{
    RecordingEngine engine;

    const MailServerError error = thrownBy([&] { engine.cancelScheduledSend("ref-1", {}); });

    EXPECT_EQ(error, MailServerError::rejected("scheduled send is not held by this provider"));
    EXPECT_EQ(error.logCode(), "rejected");
}

TEST(AccountSyncEngineDefaults, anEngineOwnOperationsReplaceTheDefaults)
{
    struct SchedulingEngine : RecordingEngine {
        bool cancelScheduledSend(const std::string& ref, std::stop_token) override { return ref == "held"; }
        void addLabel(std::int64_t, const Mailbox&, std::stop_token) override { ++labelsAdded; }
        int labelsAdded = 0;
    } engine;
    // Calls go through the base reference, as a caller that knows no concrete engine would make
    // them, so the test depends on virtual dispatch.
    AccountSyncEngine& asEngine = engine;

    EXPECT_TRUE(asEngine.cancelScheduledSend("held", {}));
    EXPECT_FALSE(asEngine.cancelScheduledSend("other", {}));
    // A plain folder, which the default would refuse; that it is counted shows the default's check
    // did not run.
    asEngine.addLabel(1, mailbox("Archive", false), {});
    EXPECT_EQ(engine.labelsAdded, 1);
    EXPECT_TRUE(engine.moves.empty());
}

}  // namespace
}  // namespace corvane
