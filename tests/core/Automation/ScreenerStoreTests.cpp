// The screener: screening new inbox mail, the user's decisions, the folder test and the counts.
#include "AutomationStoreTest.h"
#include "Automation/AutomationSettings.h"
#include "Automation/ScreenerError.h"
#include "Automation/ScreenerStore.h"
#include "Storage/SenderAddress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

using Decision = Screener::Decision;

// Checks how new inbox mail is passed, held or filed by its sender. Switching the screener on
// allows the senders of earlier mail and sets a cursor, and each screening run then looks at the
// mail above that cursor. Decisions are stored per account and normalized address, while the state
// of a message is kept on the message itself; approving, blocking or switching off changes the
// held messages too. Most tests therefore add the old mail first, enable the screener, add new
// mail and then screen, and the counters of the mailboxes concerned are compared with a recount.
class ScreenerStoreTest : public testing::AutomationStoreTest {
protected:
    void SetUp() override
    {
        account = addAccount(AccountKind::imap, "me@example.com");
        inbox = addMailbox(account, "INBOX", MailboxRole::inbox);
        screened = addMailbox(account, "Screened Out");
        tag = addMailbox(account, "Tag", MailboxRole::custom, true);
    }

    // A new store object for each call: whatever must last between two calls has to come from the
    // database.
    ScreenerStore screener() { return ScreenerStore(store); }

    // On, with the cursor above the mail stored so far.
    void enable() { screener().setScreener(account, true, clock->now()); }
    // Returns how many messages were filed in the folder for blocked mail, not how many were
    // looked at or held.
    std::int64_t screen() { return screener().screenNewMail(account, clock->now()); }

    // Looks the address up as written, so the caller has to pass the normalized form. A sender
    // without a row gives nullopt, which differs from a pending one.
    std::optional<Decision> decision(const std::string& address)
    {
        const auto value = text("SELECT decision FROM screener_sender WHERE account_id = " + std::to_string(account)
            + " AND address = '" + address + "'");
        return value ? enumFromString<Decision>(*value) : std::nullopt;
    }

    // Counts waiting senders, not messages, and across accounts.
    std::int64_t pendingCount()
    {
        return read([](Connection& db) { return ScreenerStore::screenerPendingCount(db); });
    }

    std::int64_t account = 0, inbox = 0, screened = 0, tag = 0;
};

TEST_F(ScreenerStoreTest, NewMailIsSortedBySender)
{
    // The address of any account of the user counts as their own, not just that of the account
    // being screened.
    addAccount(AccountKind::gmail, "me@work.example");
    addIdentity(account, "alias@example.com");
    // Gives the reply case below a stored message of the user to refer to.
    addMail(account, {inbox}, [](Message& m) {
        m.fromAddr = "me@example.com";
        m.messageIdHeader = "<mine@example.com>";
    });
    // Has to arrive before enable(), which allows the senders of mail already stored. Added later,
    // this sender would be held as new.
    addMailFrom(account, inbox, "old-friend@example.org");
    enable();
    // Both decisions are made before any mail of these senders arrives, so the screening run
    // itself has to apply them.
    screener().blockSender(account, "spammer@example.org", screened, clock->now());
    screener().approveSender(account, "approved@example.org", clock->now());
    // Written to after the screener was switched on: the address usage knows them, the seeding did not.
    addMail(account, {screened}, [](Message& m) {
        m.fromAddr = "me@example.com";
        m.to = {{std::nullopt, "written-to@example.org"}, {std::nullopt, "Åke@x.example"}};
    });

    struct Case {
        const char* name;
        std::string from;
        std::optional<std::string> inReplyTo;
        std::optional<std::string> state;
        std::optional<Decision> decision;
    };
    // The addresses differ in case and surrounding blanks from the stored ones, because senders
    // are compared in normalized form. The Å cases need a lower-casing that goes beyond ASCII. Own
    // addresses and an empty sender pass without leaving a decision row, hence their empty
    // expectation.
    const std::vector<Case> cases{
        {"a first-time sender is held", "New@Example.org", std::nullopt, "pending", Decision::pending},
        {"a second message of that sender is held too", "new@example.org", std::nullopt, "pending",
            Decision::pending},
        {"an approved sender passes", "approved@example.org", std::nullopt, std::nullopt, Decision::allowed},
        {"a blocked sender's mail is filed", "spammer@example.org", std::nullopt, "blocked", Decision::blocked},
        {"someone written to is allowed", "Written-To@example.org", std::nullopt, std::nullopt, Decision::allowed},
        {"someone written to with a capital Å is allowed", "åke@x.example", std::nullopt, std::nullopt,
            Decision::allowed},
        {"a reply to own mail is allowed", "stranger@example.org", "<mine@example.com>", std::nullopt,
            Decision::allowed},
        {"a reply to someone else's mail is held", "other@example.org", "<unknown@example.org>", "pending",
            Decision::pending},
        {"allowed by the seeding from earlier mail", "old-friend@example.org", std::nullopt, std::nullopt,
            Decision::allowed},
        {"an own identity", " Alias@Example.com", std::nullopt, std::nullopt, std::nullopt},
        {"another account's address", "ME@work.example", std::nullopt, std::nullopt, std::nullopt},
        {"no sender", "", std::nullopt, std::nullopt, std::nullopt},
    };
    // Kept in step with the cases, so ids[3] below is the message of the blocked sender.
    std::vector<std::int64_t> ids;
    for (const Case& test : cases) {
        ids.push_back(addMail(account, {inbox}, [&](Message& m) {
            m.fromAddr = test.from;
            m.fromName = "Name of " + test.from;
            m.inReplyTo = test.inReplyTo;
        }));
    }
    // Twelve messages are screened, but just the one from the blocked sender is filed.
    EXPECT_EQ(screen(), 1);
    for (std::size_t index = 0; index < cases.size(); ++index) {
        SCOPED_TRACE(cases[index].name);
        EXPECT_EQ(screenerState(ids[index]), cases[index].state);
        // Without a sender there is no address to look up.
        if (!cases[index].from.empty()) {
            EXPECT_EQ(decision(SenderAddress::normalized(cases[index].from)), cases[index].decision);
        }
    }
    // The message is moved in the local store at once, and the same move is queued for the server.
    // One without the other would let the two sides drift apart.
    EXPECT_EQ(links(ids[3]), (Ids{screened}));
    EXPECT_EQ(queuedActionsOf(account), (std::vector<MailAction>{MailAction::move(inbox, screened)}));
    // A new sender's row keeps the name of its first message; only a known one is decided at once.
    EXPECT_EQ(text("SELECT name || '|' || (decided_at IS NULL) FROM screener_sender WHERE address = 'new@example.org'"),
        "Name of New@Example.org|1");
    // Allowed by the screening run because of the reply, so it carries a decision time, whereas a
    // pending sender has none.
    EXPECT_EQ(text("SELECT decided_at IS NULL FROM screener_sender WHERE address = 'stranger@example.org'"), "0");
    expectCountersAsRecounted({inbox, screened});
}

TEST_F(ScreenerStoreTest, OneApproveReleasesEverySpellingOfTheSender)
{
    enable();
    const std::vector<std::int64_t> held{addMailFrom(account, inbox, "ÅSA@x.example"),
        addMailFrom(account, inbox, "åsa@x.example"), addMailFrom(account, inbox, "\tÅsa@X.example "),
        addMail(account, {inbox, tag}, [](Message& m) { m.fromAddr = "Åsa@x.example"; })};
    const std::int64_t otherSender = addMailFrom(account, inbox, "bo@x.example");
    screen();
    for (const std::int64_t id : held) {
        EXPECT_EQ(screenerState(id), "pending");
    }
    // The spellings share one row; a row for each would make a single approval release just part
    // of the mail.
    EXPECT_EQ(integer("SELECT COUNT(*) FROM screener_sender WHERE address = 'åsa@x.example'"), 1);
    // Five messages are held, but they come from two senders, åsa and bo.
    EXPECT_EQ(pendingCount(), 2);
    expectCountersAsRecounted({inbox, tag});

    // Approved in yet another spelling than those stored, so both the given address and the
    // senders of the messages have to be normalized before they are compared.
    screener().approveSender(account, "  ÅSA@X.EXAMPLE\t", clock->now());
    for (const std::int64_t id : held) {
        SCOPED_TRACE(id);
        EXPECT_EQ(screenerState(id), std::nullopt);
    }
    EXPECT_EQ(screenerState(otherSender), "pending");
    EXPECT_EQ(decision("åsa@x.example"), Decision::allowed);
    EXPECT_EQ(pendingCount(), 1);
    expectCountersAsRecounted({inbox, tag});
}

TEST_F(ScreenerStoreTest, BlockingMovesTheHeldMailOfEverySpellingAndNothingElse)
{
    // Stored before the cursor is set. It matches the sender blocked later and must still stay in
    // the inbox.
    const std::int64_t before = addMailFrom(account, inbox, "Åsa@x.example");
    enable();
    // Allowed by the seeding, then forgotten: the sender's new mail is held again.
    EXPECT_EQ(decision("åsa@x.example"), Decision::allowed);
    // Deletes the decision without touching mail. The earlier message does not allow the sender
    // again, because seeding happens when the screener is switched on and not on each run.
    screener().resetSender(account, "ÅSA@x.example");
    const std::vector<std::int64_t> held{addMailFrom(account, inbox, "ÅSA@x.example"),
        addMailFrom(account, inbox, "åsa@x.example\t"), addMailFrom(account, inbox, " Åsa@x.example")};
    screen();
    // The result is the number of held messages moved. Three were held; the fourth message of this
    // sender was never held and does not count.
    EXPECT_EQ(screener().blockSender(account, "\tÅSA@X.example", screened, clock->now()), 3);
    for (const std::int64_t id : held) {
        EXPECT_EQ(screenerState(id), "blocked");
        EXPECT_EQ(links(id), (Ids{screened}));
    }
    // Mail from before the screener was on was never held and stays.
    EXPECT_EQ(screenerState(before), std::nullopt);
    EXPECT_EQ(links(before), (Ids{inbox}));
    EXPECT_EQ(decision("åsa@x.example"), Decision::blocked);
    // The folder given while blocking is remembered as the account's folder for blocked mail.
    EXPECT_EQ(screener().screenerSettings(account).blockedFolderId, screened);
    expectCountersAsRecounted({inbox, screened});
    // Approving later leaves filed mail where it is.
    screener().approveSender(account, "åsa@x.example", clock->now());
    EXPECT_EQ(screenerState(held[0]), "blocked");
    // Forgetting the sender screens its next message as from a new sender.
    screener().resetSender(account, " ÅSA@x.example");
    EXPECT_EQ(decision("åsa@x.example"), std::nullopt);
    const std::int64_t next = addMailFrom(account, inbox, "ÅSA@x.example");
    const std::int64_t nextAgain = addMailFrom(account, inbox, "åsa@x.example");
    screen();
    EXPECT_EQ(screenerState(next), "pending");
    EXPECT_EQ(screenerState(nextAgain), "pending");
}

// Runs the same table through both ways of choosing a folder, setting it and naming it while
// blocking, so that the two cannot come to accept different folders.
TEST_F(ScreenerStoreTest, TheFolderForBlockedMailIsAnArchiveOrCustomFolderOfTheAccount)
{
    using E = ScreenerError::Case;
    const std::int64_t other = addAccount(AccountKind::imap, "other@example.com");
    struct Case {
        const char* name;
        std::int64_t mailbox;
        std::optional<E> expected;
    };
    const std::vector<Case> cases{
        {"archive", addMailbox(account, "Archive", MailboxRole::archive), std::nullopt},
        {"custom folder", screened, std::nullopt},
        {"missing", 9999, E::invalidFolder},
        {"another account's", addMailbox(other, "Elsewhere"), E::invalidFolder},
        {"inbox", inbox, E::invalidFolder},
        {"a label", tag, E::invalidFolder},
        {"sent", addMailbox(account, "Sent", MailboxRole::sent), E::invalidFolder},
        {"drafts", addMailbox(account, "Drafts", MailboxRole::drafts), E::invalidFolder},
        {"all mail", addMailbox(account, "ALL", MailboxRole::archive), E::invalidFolder},
        {"trash", addMailbox(account, "Trash", MailboxRole::trash), E::deletingFolder},
        {"spam", addMailbox(account, "Junk", MailboxRole::spam), E::deletingFolder},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Removes the folder stored by the case before; otherwise a refused case would still find
        // one and the check for no folder would mean nothing.
        write([](Connection& db) { db.execute("DELETE FROM setting"); });
        std::optional<E> refused;
        try {
            screener().setScreenerFolder(account, test.mailbox);
        } catch (const ScreenerError& error) {
            refused = error.kind();
        }
        EXPECT_EQ(refused, test.expected);
        EXPECT_EQ(screener().screenerSettings(account).blockedFolderId,
            test.expected ? std::nullopt : std::optional(test.mailbox));

        // Blocking checks the folder the same way before writing anything.
        refused.reset();
        try {
            screener().blockSender(account, "x@example.org", test.mailbox, clock->now());
        } catch (const ScreenerError& error) {
            refused = error.kind();
        }
        EXPECT_EQ(refused, test.expected);
        // After a refusal there must be no decision row, or later mail of a sender would be
        // treated as blocked without a folder to put it in.
        EXPECT_EQ(decision("x@example.org"), test.expected ? std::nullopt : std::optional(Decision::blocked));
        // The address is the same in each case, so its row must go before the next one checks for
        // it.
        sql("DELETE FROM screener_sender");
    }
    write([](Connection& db) { db.execute("DELETE FROM setting"); });
    try {
        // With no folder given and none stored there is nowhere to file the mail, so the block is
        // refused and leaves no row.
        screener().blockSender(account, "x@example.org", std::nullopt, clock->now());
        // Needed because a call that does not throw would otherwise skip the check in the handler
        // and pass unnoticed.
        ADD_FAILURE() << "blocked without a folder";
    } catch (const ScreenerError& error) {
        EXPECT_EQ(error.kind(), E::noFolder);
    }
    EXPECT_EQ(decision("x@example.org"), std::nullopt);
}

// Gmail files mail by labels, so there a user label is accepted although the same kind of mailbox
// is refused for the IMAP account above. A category of a graph account is stored like a label too,
// but is no place mail can be moved to.
TEST_F(ScreenerStoreTest, OnGmailAUserLabelHoldsBlockedMailButAllMailAndMicrosoftCategoriesDoNot)
{
    using E = ScreenerError::Case;
    const std::int64_t gmail = addAccount(AccountKind::gmail, "me@gmail.com");
    const std::int64_t gmailInbox = addMailbox(gmail, "INBOX", MailboxRole::inbox);
    const std::int64_t label = addMailbox(gmail, "Label_7", MailboxRole::custom, true);
    const std::int64_t graph = addAccount(AccountKind::graph, "me@outlook.com");
    struct Case {
        const char* name;
        std::int64_t account;
        std::int64_t mailbox;
        std::optional<E> expected;
    };
    const std::vector<Case> cases{
        {"a Gmail user label", gmail, label, std::nullopt},
        {"Gmail's All Mail", gmail, addMailbox(gmail, "ALL", MailboxRole::archive), E::invalidFolder},
        {"a Gmail system label", gmail, addMailbox(gmail, "SENT", MailboxRole::sent), E::invalidFolder},
        {"another account's label", graph, label, E::invalidFolder},
        {"a Microsoft category", graph, addMailbox(graph, "category:Röd", MailboxRole::custom, true),
            E::invalidFolder},
        {"a Microsoft folder", graph, addMailbox(graph, "AAMkFolder"), std::nullopt},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::optional<E> refused;
        try {
            screener().setScreenerFolder(test.account, test.mailbox);
        } catch (const ScreenerError& error) {
            refused = error.kind();
        }
        EXPECT_EQ(refused, test.expected);
    }

    // Filing under the label: the label added, the inbox left.
    screener().setScreener(gmail, true, clock->now());
    // Nothing of this sender is held yet, so no mail is moved. The decision and the folder are
    // stored for the screening run below.
    EXPECT_EQ(screener().blockSender(gmail, "spammer@example.org", label, clock->now()), 0);
    const std::int64_t held = addMailFrom(gmail, gmailInbox, "spammer@example.org");
    EXPECT_EQ(screener().screenNewMail(gmail, clock->now()), 1);
    EXPECT_EQ(screenerState(held), "blocked");
    EXPECT_EQ(links(held), (Ids{label}));
}

TEST_F(ScreenerStoreTest, ABlockedSendersMailIsHeldWhenItsFolderNoLongerFits)
{
    enable();
    screener().blockSender(account, "spammer@example.org", screened, clock->now());
    // Changes the folder's role after the block, as when a folder is turned into the trash. The
    // folder therefore has to be checked again when mail is filed, not just when it is chosen.
    sql("UPDATE mailbox SET role = 'trash' WHERE id = " + std::to_string(screened));
    const std::int64_t message = addMailFrom(account, inbox, "spammer@example.org");
    // Holding the message is the fallback: it is not let through as if from an allowed sender, nor
    // moved where it would be deleted, and no action is queued.
    EXPECT_EQ(screen(), 0);
    EXPECT_EQ(screenerState(message), "pending");
    EXPECT_TRUE(rows().empty());
}

TEST_F(ScreenerStoreTest, SwitchingOnPlacesTheCursorAndSwitchingOffReleasesHeldMail)
{
    addMailFrom(account, inbox, "before@example.org");
    // Screening never switched on, or switched on without a cursor: nothing happens.
    EXPECT_EQ(screen(), 0);
    // A run while the screener is off must not place a cursor, since that is left to switching it
    // on.
    EXPECT_EQ(text("SELECT value_json FROM setting WHERE key LIKE 'screener.cursor.%'"), std::nullopt);
    // Writes the switch directly, past setScreener, to get a screener that is on but has no
    // cursor. Such a run must not treat the whole inbox as new mail.
    write([&](Connection& db) {
        AutomationSettings::write(db, AutomationSettings::screenerEnabledKey(account), "true");
    });
    EXPECT_EQ(screen(), 0);
    EXPECT_EQ(integer("SELECT COUNT(*) FROM message WHERE screener_state IS NOT NULL"), 0);

    // Clears the switch written by hand, so that enable() really goes from off to on, with seeding
    // and cursor.
    screener().setScreener(account, false, clock->now());
    enable();
    EXPECT_TRUE(screener().screenerSettings(account).enabled);
    EXPECT_EQ(decision("before@example.org"), Decision::allowed);
    const std::int64_t first = addMailFrom(account, inbox, "new@example.org");
    screen();
    EXPECT_EQ(screenerState(first), "pending");
    EXPECT_EQ(read([](Connection& db) { return ScreenerStore::screenerInUse(db); }), true);

    screener().setScreener(account, false, clock->now());
    // Switching off empties the state of held messages, so no mail stays hidden behind a screener
    // that no longer runs.
    EXPECT_EQ(screenerState(first), std::nullopt);
    EXPECT_EQ(read([](Connection& db) { return ScreenerStore::screenerInUse(db); }), false);
    expectCountersAsRecounted({inbox});
    // Mail that came while it was off is never screened; a pending sender's next mail is held again.
    const std::int64_t whileOff = addMailFrom(account, inbox, "another@example.org");
    enable();
    // Its sender still has the pending row from before. Switching on again seeds from the stored
    // mail but leaves existing rows alone, so this message is held and not passed as from a known
    // sender.
    const std::int64_t again = addMailFrom(account, inbox, "new@example.org");
    screen();
    EXPECT_EQ(screenerState(whileOff), std::nullopt);
    EXPECT_EQ(screenerState(again), "pending");
}

TEST_F(ScreenerStoreTest, CountsAndListsCountSendersOfActiveAccounts)
{
    const std::int64_t paused = addAccount(AccountKind::imap, "paused@example.com");
    const std::int64_t pausedInbox = addMailbox(paused, "INBOX", MailboxRole::inbox);
    enable();
    screener().setScreener(paused, true, clock->now());
    for (int index = 0; index < 5; ++index) {
        // Alternates between two spellings, so the five messages must add up to one sender with
        // five waiting.
        addMailFrom(account, inbox, index % 2 ? "Five@example.org" : "five@example.org ");
    }
    addMailFrom(account, inbox, "one@example.org");
    addMailFrom(paused, pausedInbox, "five@example.org");
    screen();
    screener().screenNewMail(paused, clock->now());
    // Paused after its mail has been held, so its pending sender is in the table and has to be
    // left out by the account's status.
    sql("UPDATE account SET status = 'paused' WHERE id = " + std::to_string(paused));
    EXPECT_EQ(pendingCount(), 2);
    // A minute later than the other times, which gives the decision a time of its own in the
    // sorted list.
    screener().approveSender(account, "one@example.org", clock->now() + std::chrono::minutes(1));

    const std::vector<Screener::Sender> senders = screener().screenerSenders(account, std::nullopt);
    ASSERT_EQ(senders.size(), 2u);
    // Newest decision first, undecided last.
    EXPECT_EQ(senders[0].address, "one@example.org");
    EXPECT_EQ(senders[0].decision, Decision::allowed);
    EXPECT_EQ(senders[0].waiting, 0);
    EXPECT_EQ(senders[1].address, "five@example.org");
    EXPECT_EQ(senders[1].waiting, 5);
    // The separator and the address are two literals because a hexadecimal escape takes in all hex
    // digits that follow. Joined, the "f" of "five" would become part of the character code.
    EXPECT_EQ(senders[1].id(), std::to_string(account) + "\x01" + "five@example.org");
    // Without an account the list also includes the paused one, so the same address appears twice,
    // once for each account. The count below leaves the paused account out and gives 1.
    EXPECT_EQ(screener().screenerSenders(std::nullopt, Decision::pending).size(), 2u);
    EXPECT_EQ(screener().screenerSenders(paused, Decision::allowed).size(), 0u);
    EXPECT_EQ(pendingCount(), 1);
    // The paused account's switch does not count either.
    screener().setScreener(account, false, clock->now());
    // The paused account's screener is still switched on, so this is false only because accounts
    // that are not active are left out.
    EXPECT_FALSE(read([](Connection& db) { return ScreenerStore::screenerInUse(db); }));
}

}  // namespace
}  // namespace corvane
