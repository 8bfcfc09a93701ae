// The model's message actions and command set on a seeded database: what reaches the queue, the
// selection afterwards, the account in view and the command table.
#include "App/AppModel.h"
#include "App/MessageList/MessageActionState.h"
#include "App/ShortcutInfo.h"
#include "QtEventLoop.h"
#include "Queue/QueueStore.h"
#include "StartedModel.h"
#include "Storage/MessageStore.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace corvane::testing {
namespace {

using Action = ShortcutAction;

// Drives the started model's commands and message actions on a seeded database and checks what
// they leave behind: queue rows, the selected messages, the view and the requests for other
// windows. A test usually seeds the accounts, adds messages, puts them in the list with show(),
// selects some and performs an action. It then reads the new queue rows with queued() and the
// selection from the list. The account and mailbox ids are shared state that stays zero until
// seedAccounts() has run, so the helpers that use them need that call first.
class MessageActionsTest : public StartedModel {
protected:
    // The map is still empty here. Tests that write to it later expect the running model to
    // follow, so the model has to read through to this member and not a copy taken at start.
    void SetUp() override { startModel({.userDefault = defaultsFrom(defaults)}); }

    // Older the later it is added, so the list order is the order added.
    std::int64_t addMessage(std::int64_t accountId, std::int64_t mailboxId, bool seen = false, bool flagged = false)
    {
        return StartedModel::addMessage(accountId, mailboxId, [&](Message& message) {
            // The date falls by one minute for each step of the counter: a value of 3 gives three
            // minutes before the clock's now, a value of 4 one minute earlier still. Equal dates
            // would leave the order of the rows open.
            message.date = clock->now() - std::chrono::minutes(messages);
            message.isSeen = seen;
            message.isFlagged = flagged;
        });
    }

    // The queue rows written since the last call, once the mail service has written what it was
    // handed, by message id.
    std::map<std::int64_t, MailAction> queued()
    {
        // Queue rows are written by the mail service's store work, so reading without this wait
        // could miss a row and then report it in a later call, where another step of the test
        // would be blamed for it.
        model->context().mail()->waitForStoreWork();
        std::map<std::int64_t, MailAction> byMessage;
        for (const QueuedAction& entry : QueueStore(*store).queuedActions(std::nullopt)) {
            // Rows are remembered by their own id, not by message id, so a second action on the
            // same message still counts as new. ToggleRead relies on this when it marks one
            // message read and then unread again.
            if (!readRows.insert(entry.id).second) {
                continue;
            }
            EXPECT_TRUE(entry.messageId);
            // emplace keeps the first of two actions for one message and drops the second
            // silently, so the duplicate has to be reported before it. A row without a message id
            // lands under key 0 instead of throwing.
            EXPECT_FALSE(byMessage.contains(entry.messageId.value_or(0))) << "two actions for one message";
            byMessage.emplace(entry.messageId.value_or(0), entry.action);
        }
        return byMessage;
    }

    // Two accounts: A with inbox, archive, trash, sent and a folder; B with inbox and archive.
    void seedAccounts()
    {
        accountA = addAccount("a@example.org");
        inboxA = addMailbox(accountA, "INBOX", MailboxRole::inbox);
        archiveA = addMailbox(accountA, "Archive", MailboxRole::archive);
        trashA = addMailbox(accountA, "Trash", MailboxRole::trash);
        sentA = addMailbox(accountA, "Sent", MailboxRole::sent);
        projectsA = addMailbox(accountA, "Projects");
        // Account B deliberately has neither trash, sent nor a plain folder: the test for going to
        // a role needs an account where a role is missing.
        accountB = addAccount("b@example.org");
        inboxB = addMailbox(accountB, "INBOX", MailboxRole::inbox);
        archiveB = addMailbox(accountB, "Archive", MailboxRole::archive);
        settle();
        // A failed ASSERT leaves just this helper, not the calling test, which then runs on with
        // the failure recorded.
        ASSERT_EQ(model->sidebar().accountTrees().size(), 2u);
    }

    // Ten rows of account A's inbox, shown in that order.
    std::vector<std::int64_t> tenRows()
    {
        // Since later messages are older, rows[0] is the newest and stands at the top. Tests can
        // therefore use an index in this vector as a position in the list. The ids of account A
        // must be set before the call.
        std::vector<std::int64_t> rows;
        for (int row = 0; row < 10; ++row) {
            rows.push_back(addMessage(accountA, inboxA));
        }
        show(rows);
        return rows;
    }

    // The shown rows of the ids, as a view hands them to the actions.
    std::vector<MessageSummary> rowsOf(const std::vector<std::int64_t>& ids) const { return model->list().rows(ids); }

    // User defaults by key. A missing key means the user never set it, which is a different case
    // from an unknown text.
    std::map<QString, QVariant> defaults;
    // Ids of the queue rows that queued() has handed out already.
    std::set<std::int64_t> readRows;
    std::int64_t accountA = 0, inboxA = 0, archiveA = 0, trashA = 0, sentA = 0, projectsA = 0;
    std::int64_t accountB = 0, inboxB = 0, archiveB = 0;
};

TEST(ShortcutInfoTest, TableHoldsEveryCommandOnceInOrderWithExactRawValues)
{
    const auto& all = ShortcutInfo::all();
    // This has to stop the test on failure, because the loop uses an index into the table to read
    // the enum's cases as well and would run past their end if the table were longer.
    ASSERT_EQ(all.size(), allCases<ShortcutAction>.size());
    for (std::size_t index = 0; index < all.size(); ++index) {
        EXPECT_EQ(all[index].action, allCases<ShortcutAction>[index]);
        EXPECT_EQ(enumFromString<ShortcutAction>(toString(all[index].action)), all[index].action);
    }
    // The stored text is not the enumerator's name here, which is why "deleteMessages" is among
    // the texts below that give no action. The match is exact, so another case fails too.
    EXPECT_EQ(toString(Action::deleteMessages), "delete");
    EXPECT_EQ(toString(all.back().action), "quickReply");
    for (const char* text : {"Archive", "DELETE", "toggleread", "deleteMessages", ""}) {
        EXPECT_EQ(enumFromString<ShortcutAction>(text), std::nullopt) << text;
    }
}

TEST(ShortcutInfoTest, KeyTextsForEachStyleAndTheirQtForm)
{
    // The second field is the text with Gmail keys off, the third the text with them on. An absent
    // text means no key in that style, while the Qt form uses an empty string for the same thing.
    struct Case {
        Action action;
        std::optional<std::string> corvane;
        std::optional<std::string> gmail;
        QString portable;
    };
    // With Gmail keys on, the Gmail key stands first, then two spaces and the default key, as in
    // "E  ⌃⌘A"; where one of the two is missing, the other stands alone. The Qt form comes from
    // the default key, so markRead has "⇧I" in Gmail style and still an empty Qt form. ⌘ becomes
    // Ctrl, and both ⌃ and ⌥ become Alt, so "⌃⌘A" gives Ctrl+Alt+A and "⌥⌘F" gives Ctrl+Alt+F.
    const Case cases[] = {
        {Action::archive, "⌃⌘A", "E  ⌃⌘A", "Ctrl+Alt+A"},
        {Action::snooze, "⌃⌘S", "B  ⌃⌘S", "Ctrl+Alt+S"},
        {Action::toggleRead, "⇧⌘U", "⇧⌘U", "Ctrl+Shift+U"},
        {Action::markRead, std::nullopt, "⇧I", ""},
        {Action::goTrash, std::nullopt, std::nullopt, ""},
        {Action::quickReply, std::nullopt, std::nullopt, ""},
        {Action::deleteMessages, "⌘⌫", "#  ⌘⌫", "Del"},
        {Action::search, "⌥⌘F", "/  ⌥⌘F", "Ctrl+Alt+F"},
        {Action::next, "↓", "J  ↓", "Down"},
        {Action::goInbox, "⌘1", "G I  ⌘1", "Ctrl+1"},
        {Action::replyAll, "⇧⌘R", "A  ⇧⌘R", "Ctrl+Shift+R"},
    };
    for (const Case& testCase : cases) {
        const ShortcutInfo& info = ShortcutInfo::of(testCase.action);
        EXPECT_EQ(info.action, testCase.action);
        EXPECT_EQ(info.keys(false), testCase.corvane) << toString(testCase.action);
        EXPECT_EQ(info.keys(true), testCase.gmail) << toString(testCase.action);
        EXPECT_EQ(info.portableShortcut(), testCase.portable) << toString(testCase.action);
    }
    // Every default text of the table has a Qt form; texts outside it have none.
    for (const ShortcutInfo& info : ShortcutInfo::all()) {
        // Actions without a default key have nothing to convert, and reading the empty optional
        // would be undefined.
        if (info.corvane) {
            EXPECT_TRUE(ShortcutInfo::portable(*info.corvane)) << *info.corvane;
        }
    }
    // No key of the table lands on Meta (the Super key) or on Ctrl+Backspace, and no two share one.
    std::set<QString> bound;
    for (const ShortcutInfo& info : ShortcutInfo::all()) {
        const QString key = info.portableShortcut();
        EXPECT_FALSE(key.contains(QStringLiteral("Meta"))) << key.toStdString();
        EXPECT_NE(key, QStringLiteral("Ctrl+Backspace"));
        // Two different texts can meet in one Qt key, since ⌃⌘F and ⌥⌘F would both be Ctrl+Alt+F;
        // the set finds such a clash by a failed insert. Empty keys are let through before the
        // insert, as several actions have none.
        EXPECT_TRUE(key.isEmpty() || bound.insert(key).second) << key.toStdString();
    }
    // ⌃ stands beside ⌘ only, and never with ⌥ as well, which would make it Alt twice.
    for (const char* text : {"G I", "⌘", "", "⌘AB", "⌘a", "⌘⌫A", "⌃A", "⌃⌥⌘A"}) {
        // The texts fail for different reasons: "G I" is a sequence, "⌘" has no key, "⌘AB" has
        // two, "⌘a" is lower case, and "⌃A" has ⌃ without ⌘.
        EXPECT_EQ(ShortcutInfo::portable(text), std::nullopt) << text;
    }
}

TEST_F(MessageActionsTest, CanPerformFollowsAccountsSelectionListAndMailService)
{
    // No accounts, nothing selected, an empty list.
    const std::map<Action, bool> empty{{Action::compose, false}, {Action::reply, false}, {Action::archive, false},
        {Action::snooze, false}, {Action::next, false}, {Action::search, true}, {Action::palette, true},
        {Action::goInbox, true}, {Action::goTrash, false}, {Action::quickReply, false}, {Action::newFolder, false}};
    // Going to the inbox works without an account because the unified inbox is always there to
    // show, while the trash needs an account that has one.
    for (const auto& [action, expected] : empty) {
        EXPECT_EQ(model->commands().canPerform(action), expected) << toString(action);
    }

    seedAccounts();
    const std::vector<std::int64_t> rows = tenRows();
    // One selected message in a filled list, with accounts present, meets the conditions of every
    // action but the one excepted below.
    model->list().setSelectedMessageIds({rows[0]});
    for (const Action action : allCases<ShortcutAction>) {
        // No engine manages folders here, so a new folder cannot be made.
        EXPECT_EQ(model->commands().canPerform(action), action != Action::newFolder) << toString(action);
    }
    // Reply, reply all and forward need exactly one message, whereas moving takes several.
    model->list().setSelectedMessageIds({rows[0], rows[1]});
    for (const Action action : {Action::reply, Action::replyAll, Action::forward}) {
        EXPECT_FALSE(model->commands().canPerform(action)) << toString(action);
    }
    EXPECT_TRUE(model->commands().canPerform(Action::moveTo));
    show({});
    // Stepping depends on the list having rows, not on a message being selected.
    EXPECT_FALSE(model->commands().canPerform(Action::next));
    EXPECT_FALSE(model->commands().canPerform(Action::previous));
}

TEST_F(MessageActionsTest, ComposeCommandsAskForTheDraftOfTheirKind)
{
    std::vector<std::tuple<ComposeKind, std::optional<std::int64_t>, bool>> asked;
    // The callback stands in for opening a compose window and records what it was asked for: the
    // kind, the message answered or forwarded, and whether the template picker opens with it.
    model->commands().setCompose([&](ComposeKind kind, std::optional<std::int64_t> parent, bool templatePicker) {
        asked.emplace_back(kind, parent, templatePicker);
    });
    model->commands().perform(Action::compose);
    EXPECT_TRUE(asked.empty()) << "no account, no draft";

    seedAccounts();
    const std::vector<std::int64_t> rows = tenRows();
    model->list().setSelectedMessageIds({rows[0], rows[1]});
    // With two messages selected, reply asks for nothing and quick reply falls back to a new
    // message, so just one of these two calls leaves an entry.
    model->commands().perform(Action::reply);
    model->commands().perform(Action::quickReply);
    model->list().setSelectedMessageIds({rows[2]});
    for (const Action action : {Action::compose, Action::reply, Action::replyAll, Action::forward, Action::quickReply}) {
        model->commands().perform(action);
    }
    // The first entry comes from the quick reply with two messages selected, the other five from
    // the loop in its order. Quick reply and reply differ in the last value alone once a single
    // message is selected.
    const std::vector<std::tuple<ComposeKind, std::optional<std::int64_t>, bool>> expected{
        {ComposeKind::newMessage, std::nullopt, true},
        {ComposeKind::newMessage, std::nullopt, false},
        {ComposeKind::reply, rows[2], false},
        {ComposeKind::replyAll, rows[2], false},
        {ComposeKind::forward, rows[2], false},
        {ComposeKind::reply, rows[2], true},
    };
    EXPECT_EQ(asked, expected) << "two selected: no reply, and a quick reply starts a new message with the picker";
}

TEST_F(MessageActionsTest, ToggleReadQueuesOnlyTheMessagesThatChange)
{
    seedAccounts();
    const std::int64_t read1 = addMessage(accountA, inboxA, true);
    const std::int64_t unread = addMessage(accountA, inboxA, false);
    const std::int64_t read2 = addMessage(accountB, inboxB, true);
    show({read1, unread, read2});
    model->list().setSelectedMessageIds({read1, unread, read2});

    // One unread message among the three makes the target "read" for the whole selection. The two
    // that are read already match it and get no queue row.
    model->commands().perform(Action::toggleRead);
    EXPECT_EQ(queued(), (std::map<std::int64_t, MailAction>{{unread, MailAction::setSeen(true)}}));
    // The store holds the new state as soon as the store work is done, without waiting for the
    // queued action to be carried out. queued() above has waited for that work.
    for (const std::int64_t id : {read1, unread, read2}) {
        EXPECT_TRUE(MessageStore(*store).message(id)->isSeen);
    }
    EXPECT_EQ(model->list().selectedMessageIds(), (std::set<std::int64_t>{read1, unread, read2}));

    // All read now, as the list's next read shows: the toggle clears all three.
    show({read1, unread, read2});
    // No message is unread any more, so the target turns to "unread" and all three differ from it.
    model->commands().perform(Action::toggleRead);
    EXPECT_EQ(queued(),
        (std::map<std::int64_t, MailAction>{{read1, MailAction::setSeen(false)}, {unread, MailAction::setSeen(false)},
            {read2, MailAction::setSeen(false)}}));

    // Mark read with a target changes only those that differ; flags toggle the same way.
    const std::int64_t flagged = addMessage(accountA, inboxA, true, true);
    show({read1, unread, read2, flagged});
    // Without a given target the rows decide: read1 is unflagged, so the target becomes flagged,
    // which the other message already is.
    model->messageActions().setFlagged(rowsOf({flagged, read1}), std::nullopt);
    // Kept in a variable because queued() hands out a row once; a second call for the second check
    // would come back empty.
    const auto actions = queued();
    EXPECT_EQ(actions.at(read1), MailAction::setFlagged(true));
    EXPECT_FALSE(actions.contains(flagged));
}

TEST_F(MessageActionsTest, SelectionAfterRemovingFollowsTheSetting)
{
    seedAccounts();
    const std::vector<std::int64_t> rows = tenRows();
    // Rows counted from 1, as a person reads the list.
    const auto row = [&](int number) { return std::optional(rows[static_cast<std::size_t>(number - 1)]); };
    // Turns row numbers into message ids, so removing({3, 5}) is the set of rows[2] and rows[4].
    const auto removing = [&](std::initializer_list<int> numbers) {
        std::set<std::int64_t> ids;
        for (const int number : numbers) {
            ids.insert(*row(number));
        }
        return ids;
    };
    struct Case {
        const char* mode;
        std::set<std::int64_t> removed;
        std::optional<std::int64_t> expected;
    };
    // "next" takes the row after the last removed one and falls back to the row before when there
    // is none: removing 3 and 5 gives 6, not the 4 between them, and removing 9 and 10 gives 8.
    // "previous" mirrors this: 2 for rows 3 and 5, but 3 when rows 1 and 2 go. An unset or unknown
    // mode acts as "next". Removing the whole list, an id outside it or nothing gives no
    // selection.
    const Case cases[] = {
        {nullptr, removing({3, 5}), row(6)},
        {"next", removing({3, 5}), row(6)},
        {"previous", removing({3, 5}), row(2)},
        {"sideways", removing({3, 5}), row(6)},
        {"next", removing({9, 10}), row(8)},
        {"previous", removing({1, 2}), row(3)},
        {"next", removing({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), std::nullopt},
        {"none", removing({3, 5}), std::nullopt},
        {"next", {rows.back() + 100}, std::nullopt},
        {"next", {}, std::nullopt},
    };
    for (const Case& testCase : cases) {
        if (testCase.mode) {
            defaults[QStringLiteral("afterMoveSelection")] = QString::fromLatin1(testCase.mode);
        } else {
            // The key has to be gone, not empty, for the case to test an unset default.
            defaults.erase(QStringLiteral("afterMoveSelection"));
        }
        EXPECT_EQ(model->list().selectionAfterRemoving(testCase.removed), testCase.expected)
            << (testCase.mode ? testCase.mode : "unset");
    }
    show({});
    // The id itself is valid, but with no rows shown there is no neighbour to choose.
    EXPECT_EQ(model->list().selectionAfterRemoving({rows[0]}), std::nullopt);
}

TEST_F(MessageActionsTest, SelectedInOrderAndStepping)
{
    seedAccounts();
    const std::vector<std::int64_t> rows = tenRows();
    // Shown messages come first in list order, then those the list does not show, by rising id:
    // 998 before 999.
    model->list().setSelectedMessageIds({rows[6], 999, rows[1], 998});
    EXPECT_EQ(model->list().selectedInOrder(), (std::vector<std::int64_t>{rows[1], rows[6], 998, 999}));

    model->list().setSelectedMessageIds({rows[1], rows[6]});
    // A step down from several selected rows starts at the lowest of them, so index 1 and 6 lead
    // to 7.
    model->commands().perform(Action::next);
    EXPECT_EQ(model->list().selectedMessageIds(), std::set<std::int64_t>{rows[7]});
    model->list().setSelectedMessageIds({rows[9]});
    // A step past the end leaves the last row selected and does not wrap round to the top.
    model->list().selectAdjacent(1);
    EXPECT_EQ(model->list().selectedMessageIds(), std::set<std::int64_t>{rows[9]});
    model->list().selectAdjacent(-3);
    EXPECT_EQ(model->list().selectedMessageIds(), std::set<std::int64_t>{rows[6]});
    model->list().setSelectedMessageIds({});
    // With no anchor in the list, a step down starts at the first row and a step up at the last.
    // The id 998 below is selected but not shown, so it counts as no anchor.
    model->commands().perform(Action::next);
    EXPECT_EQ(model->list().selectedMessageIds(), std::set<std::int64_t>{rows[0]});
    model->list().setSelectedMessageIds({998});
    model->commands().perform(Action::previous);
    EXPECT_EQ(model->list().selectedMessageIds(), std::set<std::int64_t>{rows[9]});

    // A repeated id in the list neither fails nor moves the anchor past its first place.
    show({rows[0], rows[1], rows[0], rows[2]});
    // rows[0] stands at index 0 and 2. Stepping from index 0 reaches rows[1]; from index 2 it
    // would reach rows[2].
    model->list().setSelectedMessageIds({rows[0]});
    model->list().selectAdjacent(1);
    EXPECT_EQ(model->list().selectedMessageIds(), std::set<std::int64_t>{rows[1]});
    show({});
    // An empty list has nowhere to step to, so the old selection stays as it was.
    model->list().selectAdjacent(1);
    EXPECT_EQ(model->list().selectedMessageIds(), std::set<std::int64_t>{rows[1]});
}

TEST_F(MessageActionsTest, ArchiveGivesTheShownMailboxAsOriginOnlyForMessagesInIt)
{
    seedAccounts();
    const std::int64_t inInbox = addMessage(accountA, inboxA);
    const std::int64_t inProjects = addMessage(accountA, projectsA);
    const std::int64_t ofB = addMessage(accountB, inboxB);
    const std::int64_t below = addMessage(accountA, inboxA);
    // A search over every account while account A's inbox is selected.
    model->list().setSelection(MailboxSelection::mailbox(inboxA));
    show({inInbox, inProjects, ofB, below});
    model->list().setSelectedMessageIds({inInbox, inProjects, ofB});

    // The shown mailbox is the origin just for the message that lies in it; giving it for the
    // other two would name a mailbox they are not in. The selection then goes to the row after
    // ofB, the last one removed.
    model->commands().perform(Action::archive);
    EXPECT_EQ(queued(),
        (std::map<std::int64_t, MailAction>{{inInbox, MailAction::archive(inboxA)},
            {inProjects, MailAction::archive(std::nullopt)}, {ofB, MailAction::archive(std::nullopt)}}));
    EXPECT_EQ(model->list().selectedMessageIds(), std::set<std::int64_t>{below});

    // The unified inbox gives no origin at all.
    const std::int64_t another = addMessage(accountA, inboxA);
    model->list().setSelection(MailboxSelection::unifiedInbox());
    show({below, another});
    // The message does lie in account A's inbox, but the unified view names no single mailbox that
    // could be the origin.
    model->messageActions().trash(rowsOf({below}));
    EXPECT_EQ(queued().at(below), MailAction::trash(std::nullopt));
    EXPECT_EQ(model->list().selectedMessageIds(), std::set<std::int64_t>{another});

    // Nothing selected afterwards when the user asked for that.
    defaults[QStringLiteral("afterMoveSelection")] = QStringLiteral("none");
    // A favourite counts as showing its mailbox, so the origin is given here, unlike in the
    // unified inbox.
    model->list().setSelection(MailboxSelection::favorite(inboxA));
    model->messageActions().trash(rowsOf({another}));
    EXPECT_EQ(queued().at(another), MailAction::trash(inboxA));
    EXPECT_TRUE(model->list().selectedMessageIds().empty());
}

TEST_F(MessageActionsTest, MoveQueuesOnlyTheTargetAccountsMessages)
{
    seedAccounts();
    const std::int64_t a1 = addMessage(accountA, inboxA);
    const std::int64_t b1 = addMessage(accountB, inboxB);
    const std::int64_t a2 = addMessage(accountA, projectsA);
    const std::int64_t rest = addMessage(accountB, inboxB);
    show({a1, b1, a2, rest});
    model->list().setSelectedMessageIds({a1, b1, a2});

    // The result is the number of messages queued: a1 and a2 belong to the target's account, b1
    // does not and is skipped.
    EXPECT_EQ(model->messageActions().move(rowsOf({a1, b1, a2}), archiveA), 2);
    EXPECT_EQ(queued(),
        (std::map<std::int64_t, MailAction>{
            {a1, MailAction::move(std::nullopt, archiveA)}, {a2, MailAction::move(std::nullopt, archiveA)}}));
    // The moved ones leave the list; b1 stays in it, so the row after the last moved one is chosen.
    EXPECT_EQ(model->list().selectedMessageIds(), std::set<std::int64_t>{rest});

    // An unknown target, a target in another account and an empty set of rows each queue nothing
    // and return 0. The selection must not move on then, since no message has left the list.
    EXPECT_EQ(model->messageActions().move(rowsOf({b1}), 9'999), 0);
    EXPECT_EQ(model->messageActions().move(rowsOf({a1}), archiveB), 0);
    EXPECT_EQ(model->messageActions().move(rowsOf({}), archiveB), 0);
    EXPECT_EQ(model->list().selectedMessageIds(), std::set<std::int64_t>{rest});

    // Moving into the mailbox in view keeps the selection and still queues.
    model->list().setSelection(MailboxSelection::mailbox(archiveB));
    model->list().setSelectedMessageIds({b1, rest});
    // Messages moved into the shown mailbox do not leave the view, so no neighbour is chosen. The
    // origin is empty because b1 lies in account B's inbox, not in the archive being shown.
    EXPECT_EQ(model->messageActions().move(rowsOf({b1}), archiveB), 1);
    EXPECT_EQ(queued().at(b1), MailAction::move(std::nullopt, archiveB));
    EXPECT_EQ(model->list().selectedMessageIds(), (std::set<std::int64_t>{b1, rest}));
}

TEST_F(MessageActionsTest, ViewedAccountAndGoingToARole)
{
    EXPECT_EQ(model->list().viewedAccountId(), std::nullopt);
    // No account has a trash yet, so the command leaves the view as it was.
    model->commands().perform(Action::goTrash);
    EXPECT_EQ(model->list().selection(), MailboxSelection::unifiedInbox());

    seedAccounts();
    const std::int64_t ofB = addMessage(accountB, inboxB);
    const std::int64_t ofA = addMessage(accountA, inboxA);
    show({ofB, ofA});

    // The unified inbox and no single message: the inbox is the unified one, other roles the first account's.
    model->list().setSelectedMessageIds({ofA, ofB});
    EXPECT_EQ(model->list().viewedAccountId(), std::nullopt);
    // The two selected messages belong to different accounts, so no account is in view. The inbox
    // then has a unified form to show; the trash has none and comes from the first account.
    model->commands().perform(Action::goInbox);
    EXPECT_EQ(model->list().selection(), MailboxSelection::unifiedInbox());
    model->commands().perform(Action::goTrash);
    EXPECT_EQ(model->list().selection(), MailboxSelection::mailbox(trashA));

    // A mailbox in view wins over the selected message.
    model->list().setSelectedMessageIds({ofB});
    EXPECT_EQ(model->list().viewedAccountId(), accountA);
    // The flagged view spans accounts, so the single selected message decides: it is account B's,
    // and the inbox command now opens that account's own inbox instead of the unified one.
    model->list().setSelection(MailboxSelection::flagged());
    EXPECT_EQ(model->list().viewedAccountId(), accountB);
    model->commands().perform(Action::goInbox);
    EXPECT_EQ(model->list().selection(), MailboxSelection::mailbox(inboxB));
    model->commands().perform(Action::goArchive);
    EXPECT_EQ(model->list().selection(), MailboxSelection::mailbox(archiveB));
    // Account B has no sent mailbox: nothing happens.
    model->commands().perform(Action::goSent);
    EXPECT_EQ(model->list().selection(), MailboxSelection::mailbox(archiveB));
    model->list().setSelection(MailboxSelection::favorite(sentA));
    EXPECT_EQ(model->list().viewedAccountId(), accountA);
    // A mailbox id that is not in the trees gives no account, rather than the first one.
    model->list().setSelection(MailboxSelection::mailbox(9'999));
    EXPECT_EQ(model->list().viewedAccountId(), std::nullopt);
}

TEST_F(MessageActionsTest, CommandsThatOnlyAskForAViewSetTheirRequest)
{
    seedAccounts();
    const std::vector<std::int64_t> rows = tenRows();

    // Nothing is selected yet, so neither command leaves a request.
    model->commands().perform(Action::moveTo);
    EXPECT_EQ(model->commands().palette(), std::nullopt);
    model->commands().perform(Action::snooze);
    EXPECT_EQ(model->commands().snoozePicker(), std::nullopt);

    model->list().setSelectedMessageIds({rows[4], rows[2]});
    model->commands().perform(Action::moveTo);
    EXPECT_EQ(model->commands().palette(), PaletteMode::move);
    model->commands().perform(Action::palette);
    EXPECT_EQ(model->commands().palette(), PaletteMode::commands);
    // A second call keeps the palette open in command mode; the command does not toggle it.
    model->commands().perform(Action::palette);
    EXPECT_EQ(model->commands().palette(), PaletteMode::commands);
    model->commands().perform(Action::snooze);
    // The ids come in list order, although rows[4] was named first when selecting.
    EXPECT_EQ(model->commands().snoozePicker(), (SnoozeRequest{{rows[2], rows[4]}}));

    model->commands().perform(Action::search);
    EXPECT_TRUE(model->list().focusSearch());
    model->commands().perform(Action::newFolder);
    // The sheet is read through right after this, so a missing one must end the test here.
    ASSERT_TRUE(model->folders().folderSheet());
    EXPECT_EQ(model->folders().folderSheet()->kind, FolderSheet::Kind(FolderSheet::Create{accountA, std::nullopt}));
}

TEST_F(MessageActionsTest, MenuStateFollowsTheMessages)
{
    seedAccounts();
    const std::int64_t fresh = addMessage(accountA, inboxA, false, false);
    const std::int64_t done = addMessage(accountA, inboxA, true, true);
    const std::int64_t ofB = addMessage(accountB, inboxB, true, true);

    show({fresh, done, ofB});
    const MessageActionState one = MessageActionState::of(rowsOf({fresh}));
    EXPECT_TRUE(one.anyUnread);
    EXPECT_TRUE(one.anyUnflagged);
    EXPECT_EQ(one.singleAccount(), accountA);

    // The two messages share their read and flagged state but not their account, so
    // singleAccount() has no answer even though the set of accounts is filled.
    const MessageActionState readAndFlagged = MessageActionState::of(rowsOf({done, ofB}));
    EXPECT_FALSE(readAndFlagged.anyUnread);
    EXPECT_FALSE(readAndFlagged.anyUnflagged);
    EXPECT_EQ(readAndFlagged.accounts, (std::set<std::int64_t>{accountA, accountB}));
    EXPECT_EQ(readAndFlagged.singleAccount(), std::nullopt);

    // Ids the list does not show have no rows and add nothing.
    const MessageActionState gone = MessageActionState::of(rowsOf({9'998, 9'999}));
    EXPECT_FALSE(gone.anyUnread);
    EXPECT_FALSE(gone.anyUnflagged);
    EXPECT_TRUE(gone.accounts.empty());
    EXPECT_EQ(gone.singleAccount(), std::nullopt);
}

}  // namespace
}  // namespace corvane::testing
