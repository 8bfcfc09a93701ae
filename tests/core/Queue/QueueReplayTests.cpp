/*
 * Pins down the JSON form in which queued actions are stored, and how they are applied to local
 * mail, both at first and again after a sync. The payload tests need no database: encode makes the
 * text, row wraps it in a table record, and decode gives back an entry or nothing. The replay
 * tests insert rows without applying them, run one step inside a counted write, and compare the
 * mailboxes it reports with the links, counters and flags then stored. Entries are replayed in
 * queue order, so the order in which a test inserts them is part of its setup.
 */
#include "Coding/StoredForms.h"
#include "Queue/QueueStore.h"
#include "Storage/MailStore.h"
#include "Storage/Records.h"

#include "QueueStoreTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace corvane {
namespace {

using namespace std::chrono;
using nlohmann::json;
using Ids = std::set<std::int64_t>;
using State = QueuedAction::State;
// (unread, total) of a mailbox.
using Counters = std::pair<std::int64_t, std::int64_t>;

// Only payload, op and id vary; the rest is fixed so that a test can compare a whole decoded
// entry. The op defaults to "seen" whatever the payload holds, so most decoding here runs with a
// column that disagrees with the action.
PendingOperation row(std::string payload, std::string op = "seen", std::optional<std::int64_t> id = 1)
{
    return PendingOperation{.id = id,
        .accountId = 7,
        .op = std::move(op),
        .payload = std::move(payload),
        .attempts = 2,
        .lastError = "imap.timeout",
        .createdAt = sys_days{2025y / 3 / 1}};
}

// A small outgoing message whose JSON form the tests spell out.
MIME::OutgoingMessage outgoing(std::optional<std::int64_t> draftId = std::nullopt)
{
    // The date lies 500 ms after the start of 2001, which is why the expected JSON says 0.5.
    return MIME::OutgoingMessage{.from = {.address = "a@b.se"},
        .subject = "Hej",
        .date = sys_days{2001y / 1 / 1} + 500ms,
        .messageId = "<m@b.se>",
        .draftId = draftId};
}

// Keeps only the action and gives nothing when the row is refused, so comparing the result with an
// action also checks that decoding succeeded.
std::optional<MailAction> decodedAction(const std::string& payload)
{
    const auto entry = QueueStore::decode(row(payload));
    if (!entry) {
        return std::nullopt;
    }
    return entry->action;
}

// The stored text, in its reader's terms: one object whose keys may come in any order.
TEST(QueuePayloadTest, ArchiveOfMessageOutOfMailboxIsStoredWithThreeKeys)
{
    const std::string text
        = QueueStore::encode(QueuePayload{.messageId = 42, .action = MailAction::archive(3), .state = State::pending});
    // None of the values contains a space, so finding none shows that the text is written in
    // compact form.
    EXPECT_EQ(text.find(' '), std::string::npos);
    EXPECT_EQ(json::parse(text), json::parse(R"({"messageId":42,"action":{"archive":{"from":3}},"state":"pending"})"));
}

// Each case is checked in both directions: the encoded action must equal the JSON spelled out
// here, and decoding it must give the same action back. An optional value that is not set leaves
// no key behind, so a move without origin is stored as {"move":{"to":2}}.
TEST(QueuePayloadTest, EveryCaseHasItsStoredShape)
{
    struct Case {
        MailAction action;
        MailAction::Kind kind;
        // This text is what the replay fixture writes into the op column, so it is stored data and
        // not just a label for display.
        const char* kindName;
        const char* actionJson;
    };
    const std::vector<Case> cases{
        {MailAction::setSeen(true), MailAction::Kind::seen, "seen", R"({"setSeen":{"_0":true}})"},
        {MailAction::setFlagged(false), MailAction::Kind::flag, "flag", R"({"setFlagged":{"_0":false}})"},
        {MailAction::move(1, 2), MailAction::Kind::move, "move", R"({"move":{"from":1,"to":2}})"},
        {MailAction::move(std::nullopt, 2), MailAction::Kind::move, "move", R"({"move":{"to":2}})"},
        {MailAction::archive(), MailAction::Kind::archive, "archive", R"({"archive":{}})"},
        {MailAction::trash(5), MailAction::Kind::trash, "trash", R"({"trash":{"from":5}})"},
        {MailAction::trash(), MailAction::Kind::trash, "trash", R"({"trash":{}})"},
        {MailAction::send(outgoing(9), 11), MailAction::Kind::send, "send",
            R"({"send":{"_0":{"from":{"address":"a@b.se"},"to":[],"cc":[],"bcc":[],"subject":"Hej","body":"",)"
            R"("attachments":[],"date":0.5,"messageId":"<m@b.se>","draftId":9},"replyingTo":11}})"},
        {MailAction::send(outgoing()), MailAction::Kind::send, "send",
            R"({"send":{"_0":{"from":{"address":"a@b.se"},"to":[],"cc":[],"bcc":[],"subject":"Hej","body":"",)"
            R"("attachments":[],"date":0.5,"messageId":"<m@b.se>"}}})"},
        {MailAction::saveDraft(4), MailAction::Kind::draft, "draft", R"({"saveDraft":{"draftId":4}})"},
        {MailAction::deleteDraft("<d@x>"), MailAction::Kind::deldraft, "deldraft",
            R"({"deleteDraft":{"remoteId":"<d@x>"}})"},
        {MailAction::label(8), MailAction::Kind::label, "label", R"({"label":{"_0":8}})"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.actionJson);
        EXPECT_EQ(test.action.kind(), test.kind);
        EXPECT_EQ(toString(test.action.kind()), test.kindName);
        // No state is given, yet the text decodes below although decoding demands one, so encode
        // has to write the default state.
        const json stored = json::parse(QueueStore::encode(QueuePayload{.action = test.action}));
        // Unset optional fields are left out altogether, not written as null.
        EXPECT_FALSE(stored.contains("messageId"));
        EXPECT_FALSE(stored.contains("notBefore"));
        EXPECT_EQ(stored.at("action"), json::parse(test.actionJson));
        // The text is dumped anew from the parsed object, in which nlohmann::json sorts the keys,
        // so decoding cannot depend on the order encode chose.
        EXPECT_EQ(decodedAction(stored.dump()), test.action);
    }
}

// Covers each state with each start time and with both values of the flag. The comparison is
// exact, so a time must not shift even slightly between storing and loading.
TEST(QueuePayloadTest, RoundTripsEveryStateAndStartTime)
{
    // The times stress the number format. The one in 1999 lies before the zero point and becomes
    // -31622400.75. The one in 2026 has microseconds: near 8e8 seconds a double moves in steps of
    // about 0.12 microseconds, fine enough to tell one microsecond from the next.
    const std::vector<std::optional<system_clock::time_point>> times{
        std::nullopt,
        sys_days{2001y / 1 / 1},
        sys_days{1999y / 12 / 31} + 23h + 59min + 59s + 250ms,
        sys_days{2026y / 2 / 14} + 8h + 123456us,
    };
    for (const State state : allCases<State>) {
        for (const auto& notBefore : times) {
            for (const bool sendAttempted : {false, true}) {
                const QueuePayload payload{.messageId = 5,
                    .action = MailAction::move(1, 2),
                    .state = state,
                    .notBefore = notBefore,
                    .sendAttempted = sendAttempted};
                const auto decoded = QueueStore::decode(row(QueueStore::encode(payload)));
                ASSERT_TRUE(decoded);
                EXPECT_EQ(decoded->messageId, payload.messageId);
                EXPECT_EQ(decoded->action, payload.action);
                EXPECT_EQ(decoded->state, state);
                EXPECT_EQ(decoded->notBefore, notBefore);
                EXPECT_EQ(decoded->sendAttempted, sendAttempted);
            }
        }
    }
}

// Start times are seconds counted from midnight on 1 January 2001, not from 1970. A value of 0 is
// that very instant and must not be taken for a missing start time.
TEST(QueuePayloadTest, StartTimeCountsFromTheStartOf2001)
{
    const auto atZero = QueueStore::decode(row(R"({"action":{"trash":{}},"state":"pending","notBefore":0})"));
    ASSERT_TRUE(atZero);
    EXPECT_EQ(atZero->notBefore, sys_days{2001y / 1 / 1});
    // One day and half a second after the zero point is 86400 + 0.5 seconds.
    const json stored = json::parse(
        QueueStore::encode(QueuePayload{.action = MailAction::trash(), .notBefore = sys_days{2001y / 1 / 2} + 500ms}));
    EXPECT_DOUBLE_EQ(stored.at("notBefore").get<double>(), 86400.5);
}

// State, action, message id and start time come from the payload, the remaining fields from the
// columns. Comparing the whole entry catches a field that is filled from the wrong place.
TEST(QueuePayloadTest, DecodesTheRowWithItsColumns)
{
    const auto entry = QueueStore::decode(row(R"({"state":"running","action":{"trash":{"from":3}},"messageId":9})"));
    ASSERT_TRUE(entry);
    EXPECT_EQ(*entry,
        (QueuedAction{.id = 1,
            .accountId = 7,
            .messageId = 9,
            .action = MailAction::trash(3),
            .state = State::running,
            .attempts = 2,
            .notBefore = std::nullopt,
            .lastError = "imap.timeout",
            .createdAt = sys_days{2025y / 3 / 1}}));
    // The op column is never read back: the payload says what the action is.
    EXPECT_EQ(
        QueueStore::decode(row(R"({"action":{"trash":{}},"state":"pending"})", "seen"))->action, MailAction::trash());
    // An entry needs an id, because the operations on it go by id. A record not yet inserted has
    // none and is refused even though its payload is good.
    EXPECT_FALSE(QueueStore::decode(row(R"({"action":{"trash":{}},"state":"pending"})", "trash", std::nullopt)));
}

// Shows where decoding is lenient: unknown keys are ignored, null counts as absent, and a whole
// number may be written as 3.0.
TEST(QueuePayloadTest, AcceptsWhatTheFormatAllows)
{
    // The first case puts an unknown key next to a single known action, and the known one wins.
    // The send leaves out its attachments and still equals a message without any.
    const std::vector<std::pair<const char*, MailAction>> cases{
        {R"({"action":{"move":{"to":2},"bogus":{}},"state":"pending"})", MailAction::move(std::nullopt, 2)},
        {R"({"action":{"move":{"to":2,"from":null}},"state":"failed","messageId":null,"notBefore":null})",
            MailAction::move(std::nullopt, 2)},
        {R"({"extra":1,"state":"pending","action":{"label":{"_0":3.0}}})", MailAction::label(3)},
        {R"({"action":{"send":{"_0":{"from":{"address":"a@b.se"},"to":[],"cc":[],"bcc":[],"subject":"Hej",)"
         R"("body":"","date":0.5,"messageId":"<m@b.se>","x":1},"replyingTo":null}},"state":"failed"})",
            MailAction::send(outgoing())},
    };
    for (const auto& [payload, action] : cases) {
        SCOPED_TRACE(payload);
        EXPECT_EQ(decodedAction(payload), action);
    }
}

// Refusal means an empty result, not an exception, so a caller can skip a bad row and go on with
// the next.
TEST(QueuePayloadTest, RefusesWhatTheFormatDoesNot)
{
    // The checks are strict about type and spelling: "Pending" is not "pending", 1 is not true,
    // "2" is not a number, and 1.5 is no id although 3.0 is. An unknown action is refused when it
    // stands alone, and so are two known ones together.
    const std::vector<const char*> payloads{
        "",
        "not json",
        "{}",
        "[]",
        R"({"action":{"trash":{}}})",
        R"({"state":"pending"})",
        R"({"action":{"trash":{}},"state":"done"})",
        R"({"action":{"trash":{}},"state":"Pending"})",
        R"({"action":{"move":{"to":2},"trash":{}},"state":"pending"})",
        R"({"action":{"bogus":{}},"state":"pending"})",
        R"({"action":{},"state":"pending"})",
        R"({"action":"trash","state":"pending"})",
        R"({"action":{"trash":[]},"state":"pending"})",
        R"({"action":{"setSeen":{}},"state":"pending"})",
        R"({"action":{"setSeen":{"_0":1}},"state":"pending"})",
        R"({"action":{"move":{"from":1}},"state":"pending"})",
        R"({"action":{"move":{"to":"2"}},"state":"pending"})",
        R"({"action":{"saveDraft":{}},"state":"pending"})",
        R"({"action":{"deleteDraft":{"remoteId":5}},"state":"pending"})",
        R"({"action":{"label":{"_0":1.5}},"state":"pending"})",
        R"({"action":{"send":{"replyingTo":1}},"state":"pending"})",
        R"({"action":{"send":{"_0":"mail"}},"state":"pending"})",
        R"({"action":{"send":{"_0":{"to":[]}}},"state":"pending"})",
        R"({"action":{"trash":{}},"state":"pending","messageId":"9"})",
        R"({"action":{"trash":{}},"state":"pending","notBefore":"soon"})",
    };
    for (const char* payload : payloads) {
        SCOPED_TRACE(payload);
        EXPECT_FALSE(QueueStore::decode(row(payload)));
    }
}

// Neither byte can occur in UTF-8, and JSON text must be UTF-8. Encoding throws where decoding
// would just return nothing, so text that cannot be stored is reported before a row is written.
TEST(QueuePayloadTest, EncodingRefusesTextThatIsNotUtf8)
{
    EXPECT_THROW(QueueStore::encode(QueuePayload{.action = MailAction::deleteDraft("\xff\xfe")}), JsonCodingError);
}

// The queue's mail world, with rows whose op column names their kind.
class QueueReplayTest : public testing::QueueStoreTest {
protected:
    // Inserts the row without applying the action to the message. Tests can therefore hold a
    // message in the place a sync gave it while the user's change is still queued.
    std::int64_t queue(std::int64_t accountId, std::optional<std::int64_t> messageId, const MailAction& action,
        State state = State::pending)
    {
        return write([&](Connection& db) {
            PendingOperation operation{.accountId = accountId,
                .op = std::string(toString(action.kind())),
                .payload = QueueStore::encode(QueuePayload{.messageId = messageId, .action = action, .state = state}),
                .createdAt = clock->now()};
            // The insert fills in the id that is returned on the next line, so the record cannot
            // be const.
            insert(db, operation);
            return *operation.id;
        });
    }

    // Both apply through the store's counters and return the mailboxes whose counters changed.
    Ids applyLocally(const MailAction& action, std::int64_t accountId, std::int64_t messageId)
    {
        // The action and the counter changes it causes belong to one write. The set of mailboxes
        // is taken inside the callback, where the record of changes is available.
        return store.database()->countedWrite([&](Connection& db, MailboxCounters::Changes& counters) {
            QueueStore::applyLocally(db, action, accountId, messageId, counters);
            return counters.mailboxes();
        });
    }

    Ids reapply(std::int64_t accountId, const Ids& messageIds)
    {
        return store.database()->countedWrite([&](Connection& db, MailboxCounters::Changes& counters) {
            QueueStore::reapplyQueuedActions(db, accountId, messageIds, counters);
            return counters.mailboxes();
        });
    }

    // The statement must take one parameter and produce a row, since the first column is read
    // without checking for one.
    std::int64_t scalar(const std::string& sql, std::int64_t parameter)
    {
        return read([&](Connection& db) {
            Statement statement = db.prepare(sql);
            statement.bind(1, parameter);
            statement.step();
            return statement.columnInt64(0);
        });
    }
};

// Listing keeps queue order and includes failed entries, but drops rows that do not decode: "{}"
// and one with an unknown state. The account filter leaves first and last; without it the row of
// the other account makes three.
TEST_F(QueueReplayTest, ListsDecodableRowsInQueueOrderPerAccount)
{
    const auto imap = addAccount(AccountKind::imap, "a@example.com");
    const auto other = addAccount(AccountKind::imap, "b@example.com");
    const auto first = queue(imap, 1, MailAction::setSeen(true));
    queue(other, 2, MailAction::setSeen(true));
    addRawRow(imap, "{}");
    addRawRow(imap, R"({"action":{"trash":{}},"state":"gone"})");
    const auto last = queue(imap, std::nullopt, MailAction::saveDraft(3), State::failed);

    const auto listed = write([&](Connection& db) { return QueueStore::queuedActions(db, imap); });
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].id, first);
    EXPECT_EQ(listed[0].messageId, 1);
    EXPECT_EQ(listed[1].id, last);
    EXPECT_EQ(listed[1].state, State::failed);
    EXPECT_EQ(write([&](Connection& db) { return QueueStore::queuedActions(db, std::nullopt); }).size(), 3u);
}

// A message counts in each mailbox that links to it, so one change of its read state has to adjust
// both mailboxes and the thread. Counters are (unread, total): reading moves both mailboxes from
// (1, 1) to (0, 1).
TEST_F(QueueReplayTest, SeenChangesUnreadCountersOfEveryHolderAndTheThread)
{
    const auto account = addAccount(AccountKind::imap, "a@example.com");
    const auto inbox = addMailbox(account, "INBOX", MailboxRole::inbox);
    const auto label = addMailbox(account, "Work", MailboxRole::custom, true);
    const auto thread = addThread(account, 1);
    const auto message = addMessage(account, false, {inbox, label}, std::nullopt, thread);

    // The result names both holders, the folder and the label alike.
    EXPECT_EQ(applyLocally(MailAction::setSeen(true), account, message), (Ids{inbox, label}));
    EXPECT_EQ(counters(inbox), Counters(0, 1));
    EXPECT_EQ(counters(label), Counters(0, 1));
    EXPECT_EQ(scalar("SELECT unread_count FROM thread WHERE id = ?", thread), 0);

    // Already read: nothing moves, not even below zero.
    EXPECT_EQ(applyLocally(MailAction::setSeen(true), account, message), Ids{});
    EXPECT_EQ(counters(inbox).first, 0);

    EXPECT_EQ(applyLocally(MailAction::setSeen(false), account, message), (Ids{inbox, label}));
    EXPECT_EQ(counters(inbox), Counters(1, 1));
    EXPECT_EQ(scalar("SELECT unread_count FROM thread WHERE id = ?", thread), 1);

    // A flag is stored on the message but enters no counter, so the set of changed mailboxes stays
    // empty.
    EXPECT_EQ(applyLocally(MailAction::setFlagged(true), account, message), Ids{});
    EXPECT_EQ(scalar("SELECT is_flagged FROM message WHERE id = ?", message), 1);
    // A send has no local effect on the message it is given here, and an id without a message is
    // passed over without an error.
    EXPECT_EQ(applyLocally(MailAction::send(outgoing()), account, message), Ids{});
    EXPECT_EQ(applyLocally(MailAction::setSeen(true), account, 999), Ids{});
}

// Adding a label must give the same result when repeated, since replay may apply an action that
// has already taken effect. The second call finds the link in place, changes nothing and leaves
// the counters at (1, 1).
TEST_F(QueueReplayTest, LabelLinksOnceAndSkipsALabelThatIsGone)
{
    const auto account = addAccount(AccountKind::gmail, "a@gmail.com");
    const auto inbox = addMailbox(account, "INBOX", MailboxRole::inbox);
    const auto label = addMailbox(account, "Label_1", MailboxRole::custom, true);
    const auto message = addMessage(account, false, {inbox});

    EXPECT_EQ(applyLocally(MailAction::label(label), account, message), Ids{label});
    EXPECT_EQ(links(message), (Ids{inbox, label}));
    EXPECT_EQ(counters(label), Counters(1, 1));
    EXPECT_EQ(applyLocally(MailAction::label(label), account, message), Ids{});
    EXPECT_EQ(counters(label), Counters(1, 1));

    // A label deleted on another client while the action waited must not fail the replay.
    EXPECT_EQ(applyLocally(MailAction::label(4242), account, message), Ids{});
    // The destination has to be checked before the origin is unlinked. Otherwise a move to a
    // mailbox that is gone would take the message out of the inbox and put it nowhere.
    EXPECT_EQ(applyLocally(MailAction::move(inbox, 4242), account, message), Ids{});
    EXPECT_EQ(links(message), (Ids{inbox, label}));
}

// On a folder account a message lives in one folder, so placing it removes its links to all other
// folders, named by the action or not. Links to labels are kept.
TEST_F(QueueReplayTest, PlacementOnAFolderAccountKeepsLabelsAndFindsRolesBySortOrder)
{
    const auto account = addAccount(AccountKind::imap, "a@example.com");
    const auto inbox = addMailbox(account, "INBOX", MailboxRole::inbox);
    const auto other = addMailbox(account, "Other", MailboxRole::custom);
    const auto label = addMailbox(account, "Tag", MailboxRole::custom, true);
    // This trash mailbox is inserted first but has sort order 5, while the next one has 1. A
    // lookup by insertion order would pick the wrong one.
    const auto laterTrash = addMailbox(account, "Bin", MailboxRole::trash, false, 5);
    const auto trash = addMailbox(account, "Trash", MailboxRole::trash, false, 1);
    const auto message = addMessage(account, false, {inbox, other, label});

    // No archive mailbox: the message stays where it is.
    EXPECT_EQ(applyLocally(MailAction::archive(inbox), account, message), Ids{});
    EXPECT_EQ(links(message), (Ids{inbox, other, label}));

    // The action names only the inbox, yet the other folder is dropped as well, so three mailboxes
    // report changed counters. The label stays linked and is not among them.
    EXPECT_EQ(applyLocally(MailAction::trash(inbox), account, message), (Ids{inbox, other, trash}));
    EXPECT_EQ(links(message), (Ids{label, trash}));
    EXPECT_EQ(counters(inbox), Counters(0, 0));
    EXPECT_EQ(counters(trash), Counters(1, 1));
    EXPECT_EQ(counters(laterTrash), Counters(0, 0));

    // A move whose origin equals its destination still drops the other folders.
    EXPECT_EQ(applyLocally(MailAction::move(trash, trash), account, message), Ids{});
    // Without an origin the destination replaces the folder that holds the message: trash goes,
    // inbox comes, and the label remains.
    EXPECT_EQ(applyLocally(MailAction::move(std::nullopt, inbox), account, message), (Ids{trash, inbox}));
    EXPECT_EQ(links(message), (Ids{label, inbox}));
}

// On Gmail mailboxes behave like labels, so a message may sit in several at once and an archive or
// a move touches only the links it concerns. Trash is the exception and clears them all.
TEST_F(QueueReplayTest, PlacementOnGmailChangesOnlyWhatTheActionNames)
{
    const auto account = addAccount(AccountKind::gmail, "a@gmail.com");
    const auto inbox = addMailbox(account, "INBOX", MailboxRole::inbox);
    const auto trash = addMailbox(account, "TRASH", MailboxRole::trash);
    const auto work = addMailbox(account, "Label_1", MailboxRole::custom, true);
    const auto home = addMailbox(account, "Label_2", MailboxRole::custom, true);

    const auto archived = addMessage(account, true, {inbox, work});
    // Archiving only removes the inbox link. It needs no archive mailbox, and this account has
    // none.
    EXPECT_EQ(applyLocally(MailAction::archive(), account, archived), Ids{inbox});
    EXPECT_EQ(links(archived), Ids{work});

    const auto moved = addMessage(account, true, {inbox, work});
    // The origin is swapped for the destination and the inbox link stays, where a folder account
    // would have dropped it.
    EXPECT_EQ(applyLocally(MailAction::move(work, home), account, moved), (Ids{work, home}));
    EXPECT_EQ(links(moved), (Ids{inbox, home}));
    // With no origin there is nothing to remove, so the move only adds a link.
    EXPECT_EQ(applyLocally(MailAction::move(std::nullopt, work), account, moved), Ids{work});
    EXPECT_EQ(links(moved), (Ids{inbox, home, work}));

    const auto trashed = addMessage(account, false, {inbox, work, home});
    // Both labels go too, unlike on a folder account, where the label survives the same action.
    EXPECT_EQ(applyLocally(MailAction::trash(), account, trashed), (Ids{inbox, work, home, trash}));
    EXPECT_EQ(links(trashed), Ids{trash});
    EXPECT_EQ(counters(trash), Counters(1, 1));
}

// The counters are first set to zero although the inbox still holds an unread message, so they no
// longer match the links. Taking the message out would give (-1, -1) without a floor.
TEST_F(QueueReplayTest, CountersNeverGoBelowZero)
{
    const auto account = addAccount(AccountKind::imap, "a@example.com");
    const auto inbox = addMailbox(account, "INBOX", MailboxRole::inbox);
    const auto archive = addMailbox(account, "Archive", MailboxRole::archive);
    const auto message = addMessage(account, false, {inbox});
    write([&](Connection& db) { db.execute("UPDATE mailbox SET unread_count = 0, total_count = 0"); });

    // The inbox is reported as changed even though the floor leaves it at (0, 0). The archive
    // counts up as usual, from (0, 0) to (1, 1).
    EXPECT_EQ(applyLocally(MailAction::archive(), account, message), (Ids{inbox, archive}));
    EXPECT_EQ(counters(inbox), Counters(0, 0));
    EXPECT_EQ(counters(archive), Counters(1, 1));
}

// Replay reads the queue and applies the move again, so the user's change outlasts a sync that
// still saw the old place.
TEST_F(QueueReplayTest, ReplayPutsTheMessageBackWhereThePendingMoveLeftIt)
{
    const auto account = addAccount(AccountKind::imap, "a@example.com");
    const auto a = addMailbox(account, "A", MailboxRole::inbox);
    const auto b = addMailbox(account, "B", MailboxRole::custom);
    // A sync wrote the message back into A although the user's move to B is still queued.
    const auto message = addMessage(account, false, {a});
    queue(account, message, MailAction::move(a, b));

    EXPECT_EQ(reapply(account, {message}), (Ids{a, b}));
    EXPECT_EQ(links(message), Ids{b});
    // With no messages to look at, nothing is replayed, although the move is still in the queue.
    EXPECT_EQ(reapply(account, {}), Ids{});
}

// Pending and running entries both describe what the user wants and are replayed; a failed one is
// not. Only messages in the given set are considered.
TEST_F(QueueReplayTest, ReplaysPendingAndRunningEntriesInQueueOrderButNotFailedOnes)
{
    const auto account = addAccount(AccountKind::imap, "a@example.com");
    const auto inbox = addMailbox(account, "INBOX", MailboxRole::inbox);
    const auto a = addMailbox(account, "A", MailboxRole::custom);
    const auto b = addMailbox(account, "B", MailboxRole::custom);
    const auto message = addMessage(account, false, {inbox});
    const auto untouched = addMessage(account, false, {inbox});
    // The order decides the result: inbox to a, then a to b, ends in b. Replayed the other way
    // round, the message would end in a.
    queue(account, message, MailAction::move(inbox, a), State::running);
    queue(account, message, MailAction::setSeen(true), State::failed);
    queue(account, message, MailAction::move(a, b));
    queue(account, untouched, MailAction::setSeen(true));
    // This payload has no state and so does not decode. Its flag must therefore not reach the
    // message, although the action itself is well formed.
    addRawRow(account, R"({"messageId":)" + std::to_string(message) + R"(,"action":{"setFlagged":{"_0":true}}})");

    // The message only passes through a, but its counters go up and down again on the way, so that
    // mailbox is reported too.
    EXPECT_EQ(reapply(account, {message}), (Ids{inbox, a, b}));
    EXPECT_EQ(links(message), Ids{b});
    EXPECT_EQ(scalar("SELECT is_seen FROM message WHERE id = ?", message), 0);
    EXPECT_EQ(scalar("SELECT is_flagged FROM message WHERE id = ?", message), 0);
    // This message has a pending change of its own but was not in the set passed to the replay, so
    // it stays unread.
    EXPECT_EQ(scalar("SELECT is_seen FROM message WHERE id = ?", untouched), 0);
}

// The ids come from the payloads alone; no such messages exist in this test. Pending 1 and running
// 2 are returned. Left out are 3, which failed, the send, which names no message, 4, which belongs
// to the other account, and 5, whose state is unknown.
TEST_F(QueueReplayTest, MessagesWithQueuedActionsLeaveOutFailedAndMessagelessEntries)
{
    const auto account = addAccount(AccountKind::imap, "a@example.com");
    const auto other = addAccount(AccountKind::imap, "b@example.com");
    queue(account, 1, MailAction::setSeen(true));
    queue(account, 2, MailAction::trash(), State::running);
    queue(account, 3, MailAction::setFlagged(true), State::failed);
    queue(account, std::nullopt, MailAction::send(outgoing()));
    queue(other, 4, MailAction::setSeen(true));
    addRawRow(account, R"({"messageId":5,"action":{"trash":{}},"state":"nonsense"})");

    EXPECT_EQ(write([&](Connection& db) { return QueueStore::messagesWithQueuedActions(db, account); }), (Ids{1, 2}));
}

}  // namespace
}  // namespace corvane
