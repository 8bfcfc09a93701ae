/*
 * Checks which rows MessageListStore returns for the different mailbox selections, in which order
 * and under which limits. The tests fill the store through the fixture, set screener, flag, snooze
 * and reminder state with direct SQL, and compare the listed ids with an exact sequence. Message
 * ages are mostly chosen so that a row listed by mistake would change that sequence. Later tests
 * call the pinning, summary and attachment functions directly, and one traces the SQL behind the
 * lists to inspect its query plans. The last test covers MailboxSelection as a value and needs no
 * store.
 */
#include "MessageListFixture.h"
#include "Storage/MessageListStore.h"
#include "Storage/MessageStore.h"

#include "Storage/Records.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <fstream>
#include <unordered_set>

namespace corvane {
namespace {

using namespace std::chrono;
using Kind = MailboxSelection::Kind;

// Its helpers write snooze and reminder rows straight into the tables, so a test can place a wake
// or a surfaced reminder at an exact time before now.
class MessageListTest : public testing::MessageListFixture {
protected:
    void snooze(std::int64_t messageId, TimePoint until)
    {
        sql("UPDATE message SET snoozed_until = '" + stored(until) + "' WHERE id = " + std::to_string(messageId));
    }

    // Adds a finished snooze to the history and leaves snoozed_until on the message alone, so the
    // message is not hidden as a snoozed one. Calling it twice for a message gives that message
    // two wakes.
    void woke(std::int64_t messageId, TimePoint wokeAt)
    {
        sql("INSERT INTO snooze (message_id, until, created_at, woke_at) VALUES (" + std::to_string(messageId) + ", '"
            + stored(wokeAt) + "', '" + stored(wokeAt) + "', '" + stored(wokeAt) + "')");
    }

    // The reminder names its message by account and header, not by row id, so it can also point at
    // a message that was never stored. The sent time is fixed at four days before now and the due
    // time at one day before; surfacedAt is what the tests vary to set the order of pinned rows.
    void dueReminder(std::int64_t accountId, const std::string& messageIdHeader, TimePoint surfacedAt,
        const std::string& recipientsJson = R"(["anna@example.org"])", const std::string& state = "due")
    {
        write([&](Connection& db) {
            db.execute("INSERT INTO followup_reminder (account_id, message_id_header, recipients_json, sent_at, "
                       "due_at, state, surfaced_at, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                accountId, messageIdHeader, recipientsJson, stored(now - days{4}), stored(now - days{1}), state,
                stored(surfacedAt), stored(now - days{4}));
        });
    }

    // Both the message and its header must exist, because the two optionals are dereferenced
    // unchecked.
    std::string header(std::int64_t messageId) { return *MessageStore(store).message(messageId)->messageIdHeader; }
};

// --- Rows and order of each selection ---

TEST_F(MessageListTest, SummaryRowFallsBackToAddressesOnlyWhenNamesAreEmpty)
{
    const std::int64_t named = addAccount("named@example.com", AccountStatus::active, "Work");
    const std::int64_t unnamed = addAccount("unnamed@example.com", AccountStatus::active, "");
    const std::int64_t inboxA = addMailbox(named, "INBOX", MailboxRole::inbox);
    const std::int64_t inboxB = addMailbox(unnamed, "INBOX", MailboxRole::inbox);

    // A missing name and an empty one are separate cases in the record, so one message covers
    // each. The account whose display name is empty covers the same fallback for accountName,
    // which then shows the email address.
    Message noName = message(named, 1);
    noName.fromName.reset();
    Message emptyName = message(unnamed, 2);
    emptyName.fromName = "";
    Message blankName = message(named, 3);
    blankName.fromName = " ";
    const std::int64_t a = add(noName, {inboxA});
    const std::int64_t b = add(emptyName, {inboxB});
    const std::int64_t c = add(blankName, {inboxA});

    const auto rows = list(MailboxSelection::unifiedInbox());
    ASSERT_EQ(ids(rows), (Ids{a, b, c}));
    EXPECT_EQ(rows[0].senderDisplay, "sender@example.org");
    EXPECT_EQ(rows[0].accountName, "Work");
    EXPECT_EQ(rows[1].senderDisplay, "sender@example.org");
    EXPECT_EQ(rows[1].accountName, "unnamed@example.com");
    // A name of one blank is not empty.
    EXPECT_EQ(rows[2].senderDisplay, " ");
    EXPECT_EQ(rows[0].accountColor, "teal");
    EXPECT_EQ(rows[0].date, now - hours{1});
    EXPECT_FALSE(rows[0].snoozedUntil || rows[0].followUpSentAt || rows[0].returnedFromSnooze);
}

TEST_F(MessageListTest, FolderListsItsMessagesByDateWithoutSnoozedOrPendingOnesWhateverTheAccountStatus)
{
    const std::int64_t paused = addAccount("paused@example.com", AccountStatus::paused);
    const std::int64_t folder = addMailbox(paused, "Projects");
    const std::int64_t other = addMailbox(paused, "Other");
    const std::int64_t older = addMessage(paused, {folder}, 5);
    const std::int64_t newer = addMessage(paused, {folder, other}, 1);
    const std::int64_t blocked = addMessage(paused, {folder}, 3);
    const std::int64_t pending = addMessage(paused, {folder}, 2);
    const std::int64_t snoozed = addMessage(paused, {folder}, 4);
    // This is the newest message of all, so it would head the list if messages from another folder
    // were let in.
    addMessage(paused, {other}, 0);
    // Blocked and pending are treated differently in a folder: a blocked message stays listed, a
    // pending one is left out.
    sql("UPDATE message SET screener_state = 'blocked' WHERE id = " + std::to_string(blocked));
    sql("UPDATE message SET screener_state = 'pending' WHERE id = " + std::to_string(pending));
    snooze(snoozed, now + days{1});

    // The ages left are 1, 3 and 5 hours. The pending message at 2 hours and the snoozed one at 4
    // would fall between them.
    EXPECT_EQ(ids(list(MailboxSelection::mailbox(folder))), (Ids{newer, blocked, older}));
    EXPECT_EQ(ids(list(MailboxSelection::favorite(folder))), (Ids{newer, blocked, older}));
    // The limit counts rows after filtering: the pending message lies between these two by date
    // and must not use up a place.
    EXPECT_EQ(ids(list(MailboxSelection::mailbox(folder), 2)), (Ids{newer, blocked}));
}

TEST_F(MessageListTest, UnifiedInboxListsEveryInboxLinkOfActiveAccounts)
{
    const std::int64_t active = addAccount("me@example.com");
    const std::int64_t failing = addAccount("error@example.com", AccountStatus::error);
    const std::int64_t inbox = addMailbox(active, "INBOX", MailboxRole::inbox);
    // Gmail-like: a second inbox-role mailbox of the same account.
    const std::int64_t secondInbox = addMailbox(active, "Important", MailboxRole::inbox);
    const std::int64_t archive = addMailbox(active, "Archive", MailboxRole::archive);
    const std::int64_t failingInbox = addMailbox(failing, "INBOX", MailboxRole::inbox);

    // A message linked to two inboxes yields two rows, because the unified inbox lists links and
    // not distinct messages.
    const std::int64_t twice = addMessage(active, {inbox, secondInbox}, 1);
    const std::int64_t once = addMessage(active, {inbox}, 2);
    // The archived message, the one of the failing account and the pending one are all dated now,
    // so any of them would come before the expected rows if its filter did not hold.
    addMessage(active, {archive}, 0);
    addMessage(failing, {failingInbox}, 0);
    const std::int64_t pending = addMessage(active, {inbox}, 0);
    sql("UPDATE message SET screener_state = 'pending' WHERE id = " + std::to_string(pending));

    EXPECT_EQ(ids(list(MailboxSelection::unifiedInbox())), (Ids{twice, twice, once}));
}

TEST_F(MessageListTest, ContactMatchesEveryRoleIgnoringAsciiCase)
{
    const std::int64_t paused = addAccount("me@example.com", AccountStatus::paused);
    const std::int64_t folder = addMailbox(paused, "INBOX", MailboxRole::inbox);
    Message from = message(paused, 3);
    from.fromAddr = "Anna@Example.org";
    Message cc = message(paused, 1);
    cc.cc = {EmailAddress{std::nullopt, "anna@example.org"}};
    Message bcc = message(paused, 2);
    bcc.bcc = {EmailAddress{"Anna", "ANNA@example.org"}};
    Message unrelated = message(paused, 0);
    // Differs from the address searched for only in its ending, .com for .org, so a match on the
    // part before the @ alone would list it.
    unrelated.to = {EmailAddress{std::nullopt, "anna@example.com"}};
    const std::int64_t a = add(from, {folder});
    // Linked to no mailbox, yet expected in the result: contact matching does not depend on folder
    // links. The paused account does not keep its messages out either.
    const std::int64_t b = add(cc, {});
    const std::int64_t c = add(bcc, {folder});
    add(unrelated, {folder});

    // Newest first across the roles: cc at 1 hour, bcc at 2, sender at 3. The search text is in
    // mixed case as well, so case must be ignored on both sides.
    EXPECT_EQ(ids(list(MailboxSelection::contact("aNNa@example.ORG"))), (Ids{b, c, a}));
}

TEST_F(MessageListTest, SnoozedScreenerAndFlaggedListsFollowTheirOwnRules)
{
    const std::int64_t active = addAccount("me@example.com");
    const std::int64_t paused = addAccount("paused@example.com", AccountStatus::paused);
    const std::int64_t inbox = addMailbox(active, "INBOX", MailboxRole::inbox);
    const std::int64_t pausedInbox = addMailbox(paused, "INBOX", MailboxRole::inbox);

    // The ages run against the wake times: the oldest message, at 9 hours, wakes after three days,
    // while the one at 8 hours wakes within the hour. Sorting by date and sorting by wake time
    // therefore give different results.
    const std::int64_t wakesLater = addMessage(active, {inbox}, 9);
    const std::int64_t wakesSoon = addMessage(paused, {pausedInbox}, 8);
    const std::int64_t pendingSnoozed = addMessage(active, {inbox}, 7);
    snooze(wakesLater, now + days{3});
    snooze(wakesSoon, now + hours{1});
    snooze(pendingSnoozed, now + days{2});

    const std::int64_t pendingOld = addMessage(active, {inbox}, 6);
    const std::int64_t pendingNew = addMessage(active, {inbox}, 5);
    const std::int64_t pendingPaused = addMessage(paused, {pausedInbox}, 4);
    // One of these is snoozed as well as pending, to show that the screener list does not drop
    // snoozed messages.
    for (const std::int64_t id : {pendingSnoozed, pendingOld, pendingNew, pendingPaused}) {
        sql("UPDATE message SET screener_state = 'pending' WHERE id = " + std::to_string(id));
    }

    const std::int64_t flagged = addMessage(active, {inbox}, 3);
    const std::int64_t flaggedSnoozed = addMessage(active, {inbox}, 2);
    const std::int64_t flaggedBlocked = addMessage(active, {}, 1);
    snooze(flaggedSnoozed, now + days{5});
    sql("UPDATE message SET screener_state = 'blocked' WHERE id = " + std::to_string(flaggedBlocked));
    const std::int64_t flaggedPaused = addMessage(paused, {pausedInbox}, 0);
    // The pending message flagged here must stay out of the flagged list, and so must the one of
    // the paused account.
    for (const std::int64_t id : {flagged, flaggedSnoozed, flaggedBlocked, flaggedPaused, pendingNew}) {
        sql("UPDATE message SET is_flagged = 1 WHERE id = " + std::to_string(id));
    }

    const auto snoozedRows = list(MailboxSelection::snoozed());
    // Ordered by wake time, soonest first: 1 hour, then 2, 3 and 5 days. The message of the paused
    // account is included, unlike in the two lists that follow.
    EXPECT_EQ(ids(snoozedRows), (Ids{wakesSoon, pendingSnoozed, wakesLater, flaggedSnoozed}));
    EXPECT_EQ(snoozedRows[0].snoozedUntil, now + hours{1});
    // Back to newest first, at 5, 6 and 7 hours. The held message of the paused account, at 4
    // hours, is missing.
    EXPECT_EQ(ids(list(MailboxSelection::screener())), (Ids{pendingNew, pendingOld, pendingSnoozed}));
    // Flagged messages are listed even when snoozed, blocked or without a mailbox link, as the
    // first one is.
    EXPECT_EQ(ids(list(MailboxSelection::flagged())), (Ids{flaggedBlocked, flaggedSnoozed, flagged}));
    EXPECT_FALSE(list(MailboxSelection::flagged())[0].snoozedUntil);
}

TEST_F(MessageListTest, AllDraftsAndAllSentListEachMessageOnceForActiveAccounts)
{
    const std::int64_t active = addAccount("me@example.com");
    const std::int64_t paused = addAccount("paused@example.com", AccountStatus::paused);
    const std::int64_t sent = addMailbox(active, "Sent", MailboxRole::sent);
    const std::int64_t sentToo = addMailbox(active, "Sent Items", MailboxRole::sent);
    const std::int64_t drafts = addMailbox(active, "Drafts", MailboxRole::drafts);
    const std::int64_t pausedSent = addMailbox(paused, "Sent", MailboxRole::sent);

    // Two links to sent folders must still give one row here, whereas two inbox links give two
    // rows in the unified inbox.
    const std::int64_t inBoth = addMessage(active, {sent, sentToo}, 2);
    const std::int64_t older = addMessage(active, {sent}, 3);
    const std::int64_t draft = addMessage(active, {drafts}, 1);
    addMessage(paused, {pausedSent}, 0);

    EXPECT_EQ(ids(list(MailboxSelection::allSent())), (Ids{inBoth, older}));
    EXPECT_EQ(ids(list(MailboxSelection::allDrafts())), (Ids{draft}));
    // The store holds messages at this point, but these two selections give no message rows.
    EXPECT_TRUE(list(MailboxSelection::attachments()).empty());
    EXPECT_TRUE(list(MailboxSelection::scheduled()).empty());
}

// With many held messages the screener list walks the accounts' messages by date rather than
// reading every held one; it must list what the plain query lists.
TEST_F(MessageListTest, AScreenerHoldingThousandsListsTheNewestHeldMessagesOfActiveAccounts)
{
    const std::int64_t work = addAccount("work@example.com");
    const std::int64_t home = addAccount("home@example.com");
    const std::int64_t broken = addAccount("broken@example.com", AccountStatus::error);
    // 3,000 messages of each account with distinct dates, the accounts' dates interleaved and
    // about two in three held.
    sql("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 8999) "
        "INSERT INTO message (account_id, remote_id, date, screener_state) "
        "SELECT CASE i % 3 WHEN 0 THEN "
        + std::to_string(work) + " WHEN 1 THEN " + std::to_string(home) + " ELSE " + std::to_string(broken)
        + " END, 'r' || i, strftime('%Y-%m-%d %H:%M:%f', '2025-03-01', '-' || ((i * 7919) % 9000) || ' minutes'), "
          "CASE WHEN i % 3 = 0 AND i % 2 = 0 THEN NULL ELSE 'pending' END FROM n");
    // The plain query that the screener list is measured against. The multiplier 7919 shares no
    // factor with 9000, so the remainders in the insert are all different and no two dates tie.
    // Sorting by date therefore has a single right answer, and comparing whole sequences is fair.
    const auto expected = [&](std::int64_t limit) {
        return read([&](Connection& db) {
            Statement statement = db.prepare("SELECT m.id FROM message m JOIN account a ON a.id = m.account_id "
                                             "WHERE a.status = 'active' AND m.screener_state = 'pending' "
                                             "ORDER BY m.date DESC LIMIT ?");
            statement.bind(1, limit);
            Ids result;
            while (statement.step()) {
                result.push_back(statement.columnInt64(0));
            }
            return result;
        });
    };
    // The active accounts hold 4,500 pending messages: 1,500 of work, where even values of i are
    // not held, and all 3,000 of home. The first three limits cut that list and 10,000 exceeds it,
    // so both short pages and the complete list are compared.
    for (const std::int64_t limit : {1, 7, 500, 10'000}) {
        EXPECT_EQ(ids(list(MailboxSelection::screener(), limit)), expected(limit)) << limit;
    }
}

// Short pages walk the date index; long ones read the folder's links. Both must list the same rows.
TEST_F(MessageListTest, AShortPageIsTheStartOfTheLongOneForEverySelection)
{
    const std::int64_t me = addAccount("me@example.com");
    const std::int64_t inbox = addMailbox(me, "INBOX", MailboxRole::inbox);
    const std::int64_t sent = addMailbox(me, "Sent", MailboxRole::sent);
    const std::int64_t drafts = addMailbox(me, "Drafts", MailboxRole::drafts);
    const std::int64_t archive = addMailbox(me, "Archive", MailboxRole::archive);
    for (int hour = 0; hour < 24; ++hour) {
        // Six placements in rotation give each one four messages over the 24 hours, with some
        // messages in two folders at once.
        const Ids places[] = {{inbox}, {sent}, {inbox, archive}, {drafts}, {archive}, {sent, archive}};
        const std::int64_t id = addMessage(me, places[hour % 6], hour);
        // The three conditions use different steps, so the states overlap in places: hours 0, 5,
        // 10, 15 and 20 are flagged, 3, 10 and 17 pending, 4 and 15 snoozed. Hour 10 is thus both
        // flagged and pending, and hour 15 both flagged and snoozed.
        if (hour % 5 == 0) {
            sql("UPDATE message SET is_flagged = 1 WHERE id = " + std::to_string(id));
        }
        if (hour % 7 == 3) {
            sql("UPDATE message SET screener_state = 'pending' WHERE id = " + std::to_string(id));
        }
        if (hour % 11 == 4) {
            snooze(id, now + hours{hour});
        }
    }
    const MailboxSelection selections[] = {
        MailboxSelection::unifiedInbox(),
        MailboxSelection::mailbox(inbox),
        MailboxSelection::favorite(archive),
        MailboxSelection::mailbox(sent),
        MailboxSelection::screener(),
        MailboxSelection::flagged(),
        MailboxSelection::allDrafts(),
        MailboxSelection::allSent(),
        MailboxSelection::snoozed(),
        MailboxSelection::contact("sender@example.org"),
    };
    for (const MailboxSelection& selection : selections) {
        const auto all = list(selection);
        // An empty list would make the page comparisons below pass without testing anything, so
        // each selection has to match at least one message. The kind is printed as a number to
        // tell which one failed.
        ASSERT_FALSE(all.empty()) << static_cast<int>(selection.kind());
        for (const std::int64_t limit : {1, 2, 3}) {
            const auto page = list(selection, limit);
            // The end is clamped because a list can be shorter than the page: only two messages
            // are snoozed, so a limit of 3 would otherwise run past the end of all.
            const std::vector<MessageSummary> start(
                all.begin(), all.begin() + std::min<std::size_t>(limit, all.size()));
            EXPECT_EQ(page, start) << "selection " << static_cast<int>(selection.kind()) << ", limit " << limit;
        }
    }
}

// --- Pinning ---

TEST_F(MessageListTest, MessagesBackFromSnoozeArePinnedWhileUnreadForSevenDaysLatestWakeFirst)
{
    const std::int64_t me = addAccount("me@example.com");
    const std::int64_t inbox = addMailbox(me, "INBOX", MailboxRole::inbox);
    const std::int64_t recent = addMessage(me, {inbox}, 1);
    // Dated 200 and 300 hours ago, this message and the next would come last by date, so finding
    // them at the top can only be the work of pinning.
    const std::int64_t wokeSixDaysAgo = addMessage(me, {inbox}, 200);
    const std::int64_t wokeTwice = addMessage(me, {inbox}, 300);
    const std::int64_t wokeButRead = addMessage(me, {inbox}, 2);
    const std::int64_t wokeLongAgo = addMessage(me, {inbox}, 3);
    woke(wokeSixDaysAgo, now - days{6});
    woke(wokeTwice, now - days{5});
    // A second wake for the same message, which must still be listed once.
    woke(wokeTwice, now - hours{1});
    woke(wokeButRead, now - days{1});
    // One second past the seven days, so this message is unread but no longer pinned.
    woke(wokeLongAgo, now - days{7} - seconds{1});
    sql("UPDATE message SET is_seen = 1 WHERE id = " + std::to_string(wokeButRead));

    for (const MailboxSelection& selection : {MailboxSelection::unifiedInbox(), MailboxSelection::mailbox(inbox)}) {
        const auto rows = list(selection);
        // The pinned two come first, with wakes 1 hour and 6 days ago. The other three follow by
        // message date at 1, 2 and 3 hours, and having once been snoozed gives the last two no
        // advantage.
        EXPECT_EQ(ids(rows), (Ids{wokeTwice, wokeSixDaysAgo, recent, wokeButRead, wokeLongAgo}));
        EXPECT_TRUE(rows[0].returnedFromSnooze && rows[1].returnedFromSnooze);
        EXPECT_FALSE(rows[2].returnedFromSnooze || rows[3].returnedFromSnooze || rows[4].returnedFromSnooze);
    }
    // Other selections never pin.
    EXPECT_EQ(ids(list(MailboxSelection::contact("sender@example.org")))[0], recent);
}

TEST_F(MessageListTest, DueFollowUpsComeFirstThenReturnedMessagesAndNoMessageTwice)
{
    const std::int64_t me = addAccount("me@example.com");
    const std::int64_t paused = addAccount("paused@example.com", AccountStatus::paused);
    const std::int64_t inbox = addMailbox(me, "INBOX", MailboxRole::inbox);
    const std::int64_t sent = addMailbox(me, "Sent", MailboxRole::sent);
    const std::int64_t pausedSent = addMailbox(paused, "Sent", MailboxRole::sent);

    const std::int64_t plain = addMessage(me, {inbox}, 1);
    const std::int64_t returned = addMessage(me, {inbox}, 50);
    woke(returned, now - days{1});
    // Both sent messages lie outside the inbox, yet their reminders must bring them into the inbox
    // lists.
    const std::int64_t sentLater = addMessage(me, {sent}, 30);
    const std::int64_t sentEarlier = addMessage(me, {sent}, 40);
    const std::int64_t pausedMessage = addMessage(paused, {pausedSent}, 20);
    // A returned message that is also a due follow-up shows once, in the follow-up position.
    dueReminder(me, header(returned), now - hours{3});
    // With two recipients the row shows the first one in place of the sender.
    dueReminder(me, header(sentLater), now - hours{1}, R"(["first@example.org", "second@example.org"])");
    dueReminder(me, header(sentEarlier), now - hours{2}, "[]");
    // This reminder and the next two surfaced exactly now, later than the valid ones, so they
    // would take the top places if they counted. They are ruled out by the paused account, by a
    // header that matches no stored message, and by the waiting state.
    dueReminder(paused, header(pausedMessage), now);
    dueReminder(me, "<not-stored@example.org>", now);
    dueReminder(me, header(plain), now, R"(["x@example.org"])", "waiting");

    // The favorite is included because the role of the folder matters here, not the kind of
    // selection: an inbox opened as a favorite pins follow-ups too.
    for (const MailboxSelection& selection :
        {MailboxSelection::unifiedInbox(), MailboxSelection::mailbox(inbox), MailboxSelection::favorite(inbox)}) {
        const auto rows = list(selection);
        // The follow-ups are ordered by when they surfaced, 1, 2 and 3 hours ago, and not by
        // message date. The third is also back from a snooze and appears only in this place.
        ASSERT_EQ(ids(rows), (Ids{sentLater, sentEarlier, returned, plain}));
        EXPECT_EQ(rows[0].senderDisplay, "first@example.org");
        // This is the sent time stored with the reminder, four days before now. The message itself
        // is dated 30 hours ago.
        EXPECT_EQ(rows[0].followUpSentAt, now - days{4});
        // An empty recipient list keeps the sender.
        EXPECT_EQ(rows[1].senderDisplay, "Sender");
        EXPECT_TRUE(rows[2].followUpSentAt.has_value());
        EXPECT_FALSE(rows[3].followUpSentAt || rows[3].returnedFromSnooze);
    }
    // A folder that is no inbox pins returned messages only.
    const std::int64_t project = addMailbox(me, "Project");
    // The due reminders of the same account still exist at this point, so a list holding only this
    // message shows that they stay out of an ordinary folder.
    const std::int64_t filed = addMessage(me, {project}, 60);
    woke(filed, now - days{2});
    EXPECT_EQ(ids(list(MailboxSelection::favorite(project))), (Ids{filed}));
    EXPECT_TRUE(list(MailboxSelection::favorite(project))[0].returnedFromSnooze);
}

TEST_F(MessageListTest, PinnedRowsRespectTheLimit)
{
    const std::int64_t me = addAccount("me@example.com");
    const std::int64_t inbox = addMailbox(me, "INBOX", MailboxRole::inbox);
    Ids woken;
    for (int index = 0; index < 12; ++index) {
        // Wakes run from 1 to 12 hours ago in the order of insertion, so woken already has the
        // expected order, latest wake first.
        woken.push_back(addMessage(me, {inbox}, 100 + index));
        woke(woken.back(), now - hours{index + 1});
    }
    // Newer than all the others by date, but it gets no place, since twelve pinned rows compete
    // for a page of ten.
    addMessage(me, {inbox}, 1);

    const auto rows = list(MailboxSelection::unifiedInbox(), 10);
    EXPECT_EQ(ids(rows), Ids(woken.begin(), woken.begin() + 10));
    // A limit of 0 gives nothing, even with pinned rows waiting.
    EXPECT_TRUE(list(MailboxSelection::mailbox(inbox), 0).empty());
}

TEST_F(MessageListTest, FollowUpPinningTakesOneCopyPerReminderAndLeavesTheListAloneWithoutOne)
{
    const std::int64_t me = addAccount("me@example.com");
    const std::int64_t sent = addMailbox(me, "Sent", MailboxRole::sent);
    const std::int64_t archive = addMailbox(me, "Archive", MailboxRole::archive);
    Message original = message(me, 10);
    original.messageIdHeader = "<shared@example.org>";
    // Same account and header but another remote id, so the store keeps two messages that a single
    // reminder could match.
    Message copy = original;
    copy.remoteId = "copy";
    const std::int64_t first = add(original, {sent});
    add(copy, {archive});

    // Rows with made-up ids are enough, because the function receives the list from its caller.
    // Ids from 1000 up stay clear of the few that the store has handed out.
    std::vector<MessageSummary> given(3);
    for (std::size_t index = 0; index < given.size(); ++index) {
        given[index].id = 1000 + static_cast<std::int64_t>(index);
    }
    const auto unchanged
        = read([&](Connection& db) { return MessageListStore::pinningFollowUps(db, given, std::nullopt, 2); });
    // Without a due reminder the list comes back whole, even beyond the limit.
    EXPECT_EQ(unchanged, given);

    // Text that is not JSON must not break the list: the row keeps its sender, as it does for an
    // empty recipient list.
    dueReminder(me, "<shared@example.org>", now, "not json");
    const auto pinned = read([&](Connection& db) { return MessageListStore::pinningFollowUps(db, given, me, 2); });
    // One row for the reminder although two copies match, and it is the copy in Sent, which was
    // also added first. With a pinned row the limit of 2 applies to the whole result, so only the
    // first of the three given rows remains.
    ASSERT_EQ(ids(pinned), (Ids{first, 1000}));
    EXPECT_EQ(pinned[0].senderDisplay, "Sender");
    // Asking for another account leaves the list as it was, because the reminder belongs to me.
    EXPECT_TRUE(
        read([&](Connection& db) { return MessageListStore::pinningFollowUps(db, given, me + 1, 5); }) == given);
}

// --- Summaries by id, attachments and body text ---

TEST_F(MessageListTest, SummariesKeepTheGivenOrderSkippingMissingIdsAndFurtherCopies)
{
    const std::int64_t me = addAccount("me@example.com");
    const std::int64_t other = addAccount("other@example.com");
    Message original = message(me, 1);
    original.messageIdHeader = "<same@example.org>";
    Message copy = original;
    copy.remoteId = "copy";
    // Shares the header but belongs to another account, so it does not count as a further copy.
    Message otherAccount = original;
    otherAccount.accountId = other;
    Message withoutHeader = message(me, 2);
    withoutHeader.messageIdHeader.reset();
    const std::int64_t one = add(original, {});
    const std::int64_t two = add(withoutHeader, {});
    const std::int64_t three = add(copy, {});
    const std::int64_t four = add(otherAccount, {});

    const auto summaries = [&](const Ids& ordered, std::int64_t limit) {
        return ids(read([&](Connection& db) { return MessageListStore::summaries(db, ordered, limit); }));
    };
    // The copy named first wins, not the one with the lower id: one is dropped because three came
    // before it with the same account and header.
    EXPECT_EQ(summaries({three, one, two}, 10), (Ids{three, two}));
    // The unknown id is passed over without leaving a gap. Messages two, four and one all stay,
    // since four shares its header only with a message of another account.
    EXPECT_EQ(summaries({9999, two, four, one}, 10), (Ids{two, four, one}));
    EXPECT_EQ(summaries({two, four, one}, 2), (Ids{two, four}));
    EXPECT_TRUE(summaries({}, 10).empty());
}

TEST_F(MessageListTest, AttachmentsOfAMessageComeByIdAndBodyTextReplacesInvalidUtf8)
{
    const std::int64_t me = addAccount("me@example.com");
    Message stored = message(me, 1);
    const std::int64_t id = add(stored, {});
    // Part 2 is inserted first and so gets the lower id. Sorting by part id instead would put part
    // 1 at the front.
    for (const char* part : {"2", "1"}) {
        Attachment attachment{.messageId = id, .partId = part, .filename = std::string("f") + part, .mimeType = "a/b"};
        write([&](Connection& db) { insert(db, attachment); });
    }
    const auto attachments = read([&](Connection& db) { return MessageListStore::attachments(db, id); });
    ASSERT_EQ(attachments.size(), 2U);
    EXPECT_EQ(attachments[0].partId, "2");

    // Three cases on one message that is changed only in memory: no blob reference, a reference to
    // a blob that is not stored, and a stored blob. The first two give no text rather than an
    // error.
    EXPECT_EQ(MessageListStore(store).bodyText(stored), std::nullopt);
    stored.bodyBlob = std::string(64, 'a');
    EXPECT_EQ(MessageListStore(store).bodyText(stored), std::nullopt);
    stored.bodyBlob = store.blobs().put(toBytes("caf\xc3\xa9 \xff!"));
    // The valid two-byte é is kept, while the lone byte ff becomes U+FFFD, which is ef bf bd in
    // UTF-8.
    EXPECT_EQ(MessageListStore(store).bodyText(stored), "caf\xc3\xa9 \xef\xbf\xbd!");
}

// --- Query plans ---

// Every statement a list runs, with its plan checked for a full scan of message.
TEST_F(MessageListTest, EveryListStatementReadsMessagesThroughAnIndex)
{
    const std::int64_t me = addAccount("me@example.com");
    const std::int64_t inbox = addMailbox(me, "INBOX", MailboxRole::inbox);
    const std::int64_t sent = addMailbox(me, "Sent", MailboxRole::sent);
    for (int hour = 0; hour < 6; ++hour) {
        addMessage(me, {hour % 2 ? inbox : sent}, hour);
    }

    std::vector<std::string> statements;
    // A lambda without captures converts to the plain function pointer that SQLite expects, so the
    // vector has to travel through the context argument. sqlite3_sql returns the text with its
    // placeholders, not with the bound values.
    const auto trace = [](unsigned, void* context, void* statement, void*) -> int {
        static_cast<std::vector<std::string>*>(context)->push_back(sqlite3_sql(static_cast<sqlite3_stmt*>(statement)));
        return 0;
    };
    const Kind kinds[] = {Kind::unifiedInbox, Kind::mailbox, Kind::attachments, Kind::contact, Kind::favorite,
        Kind::snoozed, Kind::scheduled, Kind::screener, Kind::flagged, Kind::allDrafts, Kind::allSent};
    const auto selectionOf = [&](Kind kind) {
        switch (kind) {
        case Kind::unifiedInbox:
            return MailboxSelection::unifiedInbox();
        case Kind::mailbox:
            return MailboxSelection::mailbox(inbox);
        case Kind::attachments:
            return MailboxSelection::attachments();
        case Kind::contact:
            return MailboxSelection::contact("sender@example.org");
        case Kind::favorite:
            // The sent folder is used here and the inbox for the mailbox kind, so a folder with
            // the inbox role and one without it are both examined.
            return MailboxSelection::favorite(sent);
        case Kind::snoozed:
            return MailboxSelection::snoozed();
        case Kind::scheduled:
            return MailboxSelection::scheduled();
        case Kind::screener:
            return MailboxSelection::screener();
        case Kind::flagged:
            return MailboxSelection::flagged();
        case Kind::allDrafts:
            return MailboxSelection::allDrafts();
        case Kind::allSent:
            return MailboxSelection::allSent();
        }
        // Reached only for a value outside the cases above; it gives the function a result on
        // every path.
        return MailboxSelection::unifiedInbox();
    };

    read([&](Connection& db) {
        for (const Kind kind : kinds) {
            // A page of 500 reads the links; a page of 1 walks the date index.
            for (const std::int64_t limit : {500, 1}) {
                // Emptied for each run, so that a reported statement belongs to the kind and limit
                // named in the message.
                statements.clear();
                sqlite3_trace_v2(db.handle(), SQLITE_TRACE_STMT, trace, &statements);
                MessageListStore::messageSummaries(db, selectionOf(kind), limit, now);
                // Tracing must stop before the plans are read. Otherwise stepping the EXPLAIN
                // statements would append to the vector while the loop below iterates over it,
                // which can invalidate its iterators.
                sqlite3_trace_v2(db.handle(), 0, nullptr, nullptr);
                for (const std::string& sql : statements) {
                    // The parameters stay unbound, since EXPLAIN QUERY PLAN describes the
                    // statement without running it.
                    Statement plan = db.prepare("EXPLAIN QUERY PLAN " + sql);
                    while (plan.step()) {
                        // Column 3 of a plan row holds the readable description, after the id, the
                        // parent and an unused column.
                        const std::string detail = plan.columnText(3);
                        // The text is compared whole, so only a bare scan counts as a failure. A
                        // scan that goes through an index has more words after the name, as in
                        // SCAN m USING INDEX, and passes.
                        const bool fullScan = detail == "SCAN m" || detail == "SCAN d" || detail == "SCAN message"
                            || detail == "SCAN c";
                        EXPECT_FALSE(fullScan)
                            << "selection " << static_cast<int>(kind) << ", limit " << limit << ": " << detail << "\n"
                            << sql;
                    }
                }
            }
        }
    });
}

TEST(MailboxSelectionTest, EqualityAndHashFollowCaseAndPayload)
{
    EXPECT_EQ(MailboxSelection::mailbox(5), MailboxSelection::mailbox(5));
    EXPECT_NE(MailboxSelection::mailbox(5), MailboxSelection::favorite(5));
    // Equality compares the address exactly, although the contact list itself ignores ASCII case.
    // The two selections therefore differ as keys while they match the same messages.
    EXPECT_NE(MailboxSelection::contact("a@example.org"), MailboxSelection::contact("A@example.org"));
    EXPECT_EQ(MailboxSelection::favorite(5).mailboxId(), 5);
    EXPECT_EQ(MailboxSelection::contact("a@example.org").mailboxId(), std::nullopt);
    const std::unordered_set<MailboxSelection> set = {MailboxSelection::mailbox(5), MailboxSelection::favorite(5),
        MailboxSelection::mailbox(5), MailboxSelection::flagged()};
    // Four entries go in and one repeats. A mailbox and a favorite with the same id stay apart
    // because the kind is part of the comparison.
    EXPECT_EQ(set.size(), 3U);
}

}  // namespace
}  // namespace corvane
