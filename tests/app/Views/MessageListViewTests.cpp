// The message list over a started application model on a seeded database: the model's selection
// and visible ids, new values that keep the selection and the scroll position, pruning, the
// context menu's and the drag's ids, the failure state, and screenshots.
#include "App/AppModel.h"
#include "App/DragPayload.h"
#include "App/MessageList/MessageListModel.h"
#include "FakeEngine.h"
#include "QtEventLoop.h"
#include "Queue/QueueStore.h"
#include "Screenshot.h"
#include "StartedModel.h"
#include "Storage/AccountStore.h"
#include "Storage/MessageStore.h"
#include "Views/Icons.h"
#include "Views/MainWindow.h"
#include "Views/MessageListView.h"
#include "Views/MessageRowDelegate.h"

#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace corvane::testing {
namespace {

using namespace std::chrono_literals;
using Overlay = MessageListPresentation::Overlay;

// Checks that the message list view and the application model agree on rows, visible ids and
// selection while the store changes underneath. Tests write to the store or the model, settle,
// then compare both sides: viewSelection() reads the view's selection and model->list() the
// model's. showList() puts up the bare view on the inbox, while tests that need commands or the
// title build the main window. Both are constructed on the model and are destroyed before it.
// Dates are taken from the test clock, so row order follows from the ages given to addMessage().
class MessageListViewTest : public StartedModel {
protected:
    void SetUp() override
    {
        // Set before the model starts, so text formatted with the default locale does not vary
        // with the machine running the test.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        // Each engine request gets a FakeEngine, so no mail server is involved. A fatal failure in
        // startModel() ends SetUp before the store is used.
        ASSERT_NO_FATAL_FAILURE(
            startModel({.buildEngine = [](const ProviderEngines::Request&) { return std::make_shared<FakeEngine>(); },
                .dataFolder = "data/Corvane",
                .attachmentCache = "cache"}));
        // The id is an optional on the saved account; it is dereferenced here because the
        // mailboxes and messages below all need it.
        account = *AccountStore(*store)
                       .save(Account{.kind = AccountKind::imap,
                           .email = "anna@work.example",
                           .displayName = "Work",
                           .color = "teal",
                           .status = AccountStatus::active,
                           .createdAt = clock->now()})
                       .id;
        inbox = addMailbox("INBOX", MailboxRole::inbox);
        other = addMailbox("Projects", MailboxRole::custom);
    }

    void TearDown() override
    {
        // The view and the window were constructed on *model, so both go before the base class
        // tears down.
        list.reset();
        window.reset();
        StartedModel::TearDown();
    }

    // Narrows the base class's version to the fixture's one account; the qualified call keeps it
    // from finding itself.
    std::int64_t addMailbox(const std::string& path, MailboxRole role)
    {
        return StartedModel::addMailbox(account, path, role);
    }

    // Newer messages come first in the list, so `age` orders the rows.
    std::int64_t addMessage(std::int64_t mailbox, const std::string& subject, std::chrono::minutes age,
        const std::function<void(Message&)>& adjust = {})
    {
        // The common values are set first and `adjust` runs last, so a test can override any of
        // them, such as a snippet shortened to "Short.".
        return StartedModel::addMessage(account, mailbox, [&](Message& message) {
            message.subject = subject;
            message.fromName = "Bob Sender";
            message.fromAddr = "bob@example.org";
            // An age of 20min gives a date twenty minutes before the test clock; a larger age puts
            // the row further down.
            message.date = clock->now() - age;
            message.snippet = "A few words from the message " + std::to_string(messages)
                + ", long enough to wrap onto a second line "
                  "of the snippet in a narrow list column.";
            // An empty std::function throws when called, and the default argument is one.
            if (adjust) {
                adjust(message);
            }
        });
    }

    // Waits for the first value: the list's own read starts with it, outside any commit.
    MessageListView& showList(int expectedRows)
    {
        // The mailbox is chosen before the view exists, so its first read is already for the
        // inbox.
        model->list().setSelection(MailboxSelection::mailbox(inbox));
        list = std::make_unique<MessageListView>(*model);
        // The size decides how many rows fit; the scroll test relies on thirty of them not fitting
        // in 400 pixels.
        list->resize(380, 400);
        list->show();
        EXPECT_TRUE(processEventsUntil([&] { return list->rows()->rowCount() == expectedRows; }));
        settle();
        return *list;
    }

    // Looks the row up by id at the time of the call, since rows move. An id the list does not
    // hold gives an invalid index.
    QModelIndex indexOf(std::int64_t id) const
    {
        const std::optional<int> row = list->rows()->rowOf(id);
        return row ? list->rows()->index(*row) : QModelIndex();
    }

    // The view's own selection turned into ids, to be compared with the model's; the two are kept
    // separately and have to match.
    std::set<std::int64_t> viewSelection() const
    {
        std::set<std::int64_t> ids;
        for (const QModelIndex& index : list->selectionModel()->selectedRows()) {
            ids.insert(*list->rows()->idAt(index));
        }
        return ids;
    }

    std::unique_ptr<MessageListView> list;
    std::unique_ptr<MainWindow> window;
    std::int64_t account = 0;
    std::int64_t inbox = 0;
    std::int64_t other = 0;
};

TEST_F(MessageListViewTest, NewValuesKeepSelectionAndScrollAndPruneWhatLeft)
{
    std::vector<std::int64_t> ids;
    for (int index = 0; index < 30; ++index) {
        // Row n is n minutes old, so `ids` is already in list order and can be compared with the
        // visible ids as it stands.
        ids.push_back(addMessage(inbox, "Message " + std::to_string(index), std::chrono::minutes(index)));
    }
    showList(30);
    EXPECT_EQ(model->list().visibleMessageIds(), ids);
    EXPECT_EQ(list->overlay(), Overlay::none);

    // Set on the model and read back from the view: the first of the two directions. Row 21 is
    // left out between them so that it can change without being selected.
    model->list().setSelectedMessageIds({ids[20], ids[22]});
    EXPECT_EQ(viewSelection(), (std::set<std::int64_t>{ids[20], ids[22]}));
    // The middle of the range, so that both a jump to the top and a jump to the end would be
    // noticed.
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
    const int scrolled = list->verticalScrollBar()->value();
    ASSERT_GT(scrolled, 0);
    // A model reset invalidates persistent indexes. This one staying valid shows that the new rows
    // were merged in and the model was not reset.
    const QPersistentModelIndex selectedRow = indexOf(ids[20]);

    // A changed row and a new, older one at the end: a new value, applied by id.
    MessageStore(*store).setSeen(ids[21], true);
    // Ten hours is older than the 29 minutes of the last row, so the message lands at the end and
    // shifts nothing above it.
    const std::int64_t oldest = addMessage(inbox, "Oldest", 10h);
    settle();
    ASSERT_EQ(list->rows()->rowCount(), 31);
    EXPECT_EQ(list->verticalScrollBar()->value(), scrolled);
    EXPECT_EQ(viewSelection(), (std::set<std::int64_t>{ids[20], ids[22]}));
    EXPECT_EQ(model->list().selectedMessageIds(), (std::set<std::int64_t>{ids[20], ids[22]}));
    EXPECT_TRUE(selectedRow.isValid());
    EXPECT_EQ(model->list().visibleMessageIds().back(), oldest);

    // A selected message that leaves the list leaves the selection, in one write.
    QSignalSpy selectionWrites(&model->list(), &ListSelection::selectedMessageIdsChanged);
    MessageStore(*store).deleteMessage(ids[22]);
    settle();
    EXPECT_EQ(model->list().selectedMessageIds(), (std::set<std::int64_t>{ids[20]}));
    EXPECT_EQ(viewSelection(), (std::set<std::int64_t>{ids[20]}));
    EXPECT_EQ(selectionWrites.count(), 1);
    // Thirty rows, plus the oldest, minus the deleted one.
    EXPECT_EQ(model->list().visibleMessageIds().size(), 30u);

    // And the user's own selection reaches the model.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(indexOf(ids[21])).center());
    EXPECT_EQ(model->list().selectedMessageIds(), (std::set<std::int64_t>{ids[21]}));
}

// Start-up is measured at the first paint of delivered rows, not at their arrival.
TEST_F(MessageListViewTest, RowsCountAsShownWhenTheyArePaintedOnce)
{
    addMessage(inbox, "One", 1min);
    addMessage(inbox, "Two", 2min);
    model->list().setSelection(MailboxSelection::mailbox(inbox));
    list = std::make_unique<MessageListView>(*model);
    // Connected before the view is shown, so the first paint cannot be missed.
    QSignalSpy painted(list.get(), &MessageListView::firstRowsPainted);
    list->resize(380, 400);
    ASSERT_TRUE(processEventsUntil([&] { return list->rows()->rowCount() == 2; }));
    settle();
    // Both rows are in the model, but the view is still hidden and has painted nothing.
    EXPECT_EQ(painted.count(), 0);

    list->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    ASSERT_TRUE(processEventsUntil([&] { return painted.count() == 1; }));
    // The signal carries the number of rows, here the two delivered before the view was shown.
    EXPECT_EQ(painted.at(0).at(0).toInt(), 2);
    addMessage(inbox, "Three", 3min);
    settle();
    // Forces a paint with the third row present; the count stays at one because the signal is for
    // the first painting only.
    list->viewport()->repaint();
    EXPECT_EQ(painted.count(), 1);
}

// Heights are kept per kind of row; each kind keeps its own.
TEST_F(MessageListViewTest, RowsWithAndWithoutTheAccountLineKeepTheirOwnHeights)
{
    // A bare row model without a store; the summaries are handed to it directly.
    MessageListModel rows(nullptr, [] { return QDateTime::currentDateTime(); });
    const auto summary = [](std::int64_t id, const char* accountName, bool seen) {
        return MessageSummary{.id = id, .accountName = accountName, .senderDisplay = "F", .subject = "S",
            .date = std::chrono::system_clock::now(), .isSeen = seen};
    };
    // Rows 0, 2 and 3 have an account name and row 1 has none. Row 2 is also unread, which must
    // not change its height.
    rows.update({summary(1, "Work", true), summary(2, "", true), summary(3, "Work", false), summary(4, "Work", true)});
    // Without this the account line would not be asked for, and the rows would have no reason to
    // differ.
    rows.setShowAccount(true);
    MessageRowDelegate delegate;
    QStyleOptionViewItem option;
    const auto height = [&](int row) { return delegate.sizeHint(option, rows.index(row)).height(); };
    // Measured first, so a height kept for all rows alike would be returned for row 1 as well and
    // fail the next check.
    const int withAccount = height(0);
    EXPECT_LT(height(1), withAccount);
    EXPECT_EQ(height(2), withAccount);
    EXPECT_EQ(height(3), withAccount);
    // Row 1 again, after rows of the other kind were measured: their height must not have replaced
    // its own.
    EXPECT_LT(height(1), withAccount);
}

TEST_F(MessageListViewTest, OldRowsStayUntilTheNewQueryAnswers)
{
    const std::int64_t first = addMessage(inbox, "In the inbox", 1min);
    showList(1);
    ASSERT_EQ(list->rows()->ids(), (std::vector<std::int64_t>{first}));

    // No events are processed between this call and the checks below, so the answer for the new
    // mailbox cannot have arrived.
    model->list().setSelection(MailboxSelection::mailbox(other));
    // Not answered yet: the inbox's row stays and no empty state flashes.
    EXPECT_EQ(list->rows()->ids(), (std::vector<std::int64_t>{first}));
    EXPECT_EQ(list->overlay(), Overlay::none);
    // The title follows the selection at once, ahead of the rows.
    EXPECT_EQ(list->title(), QStringLiteral("Projects"));
    settle();
    EXPECT_EQ(list->rows()->rowCount(), 0);
    // Only the answered query, with no rows, brings up the empty state.
    EXPECT_EQ(list->overlay(), Overlay::empty);
    EXPECT_TRUE(model->list().visibleMessageIds().empty());

    model->list().setSearchText(QStringLiteral("nothing matches this"));
    settle();
    // No rows under a search text is a state of its own, apart from an empty mailbox.
    EXPECT_EQ(list->overlay(), Overlay::noResults);
    EXPECT_EQ(list->title(), qtTrId("search.title"));
}

TEST_F(MessageListViewTest, AFailedReadShowsTheErrorStateNotAnEmptyMailbox)
{
    const std::int64_t first = addMessage(inbox, "One", 1min);
    showList(1);
    model->list().setSelectedMessageIds({first});

    // A failed read reaches the feed as std::nullopt in place of rows; it is delivered by hand
    // here, under the feed's current generation.
    list->findChild<MessageListFeed*>()->deliver(list->findChild<MessageListFeed*>()->generation(), std::nullopt);
    EXPECT_EQ(list->overlay(), Overlay::error);
    EXPECT_EQ(list->findChild<QLabel*>(QStringLiteral("overlayTitle"))->text(), qtTrId("list.error.title"));
    EXPECT_TRUE(list->findChild<QWidget*>(QStringLiteral("overlay"))->isVisible());
    // Rows, visible ids and selection are all emptied, so no command can act on a message the
    // error state hides.
    EXPECT_EQ(list->rows()->rowCount(), 0);
    EXPECT_TRUE(model->list().visibleMessageIds().empty());
    EXPECT_TRUE(model->list().selectedMessageIds().empty());

    // The next commit reads again, and the rows come back.
    addMessage(inbox, "Two", 2min);
    settle();
    // Both messages: the one shown before the failure and the one whose commit caused the new
    // read.
    EXPECT_EQ(list->rows()->rowCount(), 2);
    EXPECT_EQ(list->overlay(), Overlay::none);
}

TEST_F(MessageListViewTest, MenuAndDragApplyToTheSelectionOnlyFromASelectedRow)
{
    std::vector<std::int64_t> ids;
    for (int index = 0; index < 4; ++index) {
        ids.push_back(addMessage(inbox, "Message " + std::to_string(index), std::chrono::minutes(index)));
    }
    showList(4);
    // Two rows that are not neighbours, given in reverse; the ids for the menu and the drag must
    // still come out in list order.
    model->list().setSelectedMessageIds({ids[2], ids[0]});

    // Right-clicking an unselected row leaves the selection alone; its menu is for that row.
    QTest::mousePress(list->viewport(), Qt::RightButton, {}, list->visualRect(indexOf(ids[3])).center());
    QTest::mouseRelease(list->viewport(), Qt::RightButton, {}, list->visualRect(indexOf(ids[3])).center());
    EXPECT_EQ(model->list().selectedMessageIds(), (std::set<std::int64_t>{ids[0], ids[2]}));
    EXPECT_EQ(list->contextMenuIds(indexOf(ids[3])), (std::vector<std::int64_t>{ids[3]}));
    EXPECT_EQ(list->contextMenuIds(indexOf(ids[2])), (std::vector<std::int64_t>{ids[0], ids[2]}));
    // An invalid index, as below the last row, gives no ids, and no ids give no menu, so an empty
    // menu never opens.
    EXPECT_TRUE(list->contextMenuIds({}).empty());
    EXPECT_EQ(list->buildContextMenu({}), nullptr);
    // buildContextMenu() returns a plain pointer that the caller owns; the unique_ptr deletes it.
    const std::unique_ptr<QMenu> menu(list->buildContextMenu(list->contextMenuIds(indexOf(ids[3]))));
    ASSERT_NE(menu, nullptr);
    // The menu records the ids it was built for. They are compared as qlonglong, the type the
    // property holds.
    EXPECT_EQ(menu->property("messageIds").toList(), QVariantList{QVariant::fromValue(qlonglong(ids[3]))});
    // Fatal, because front() is called on the list next.
    ASSERT_FALSE(menu->actions().isEmpty());
    EXPECT_EQ(menu->actions().front()->text(), qtTrId("actions.archive"));
    // One message: save all, then reply, reply all, forward, show contact, then print and PDF,
    // between dividers.
    const auto tail = [](const QMenu& shown, int count) {
        QStringList texts;
        const QList<QAction*> actions = shown.actions();
        for (qsizetype index = actions.size() - count; index < actions.size(); ++index) {
            texts << (actions[index]->isSeparator() ? QStringLiteral("|") : actions[index]->text());
        }
        return texts;
    };
    EXPECT_EQ(tail(*menu, 10), (QStringList{"|", "Save Attachments…", "|", "Reply", "Reply All", "Forward",
                                   "Show Contact", "|", "Print Message…", "Save as PDF…"}));
    const std::unique_ptr<QMenu> several(list->buildContextMenu(list->contextMenuIds(indexOf(ids[2]))));
    // With two messages the divider and the save entry come last: reply, print and the others for
    // a single message do not follow.
    EXPECT_EQ(tail(*several, 2), (QStringList{"|", "Save All Attachments of 2 Messages…"}));

    // A selected row drags the selection in list order; an unselected one itself.
    const std::unique_ptr<QMimeData> selected = list->dragData(indexOf(ids[2]));
    // The payload is present both as plain text and under its own type. Both ids travel in one
    // string, which strings() returns as a single entry.
    EXPECT_EQ(selected->text(), DragPayload::messages({ids[0], ids[2]}));
    EXPECT_EQ(DragPayload::strings(*selected), QStringList{DragPayload::messages({ids[0], ids[2]})});
    EXPECT_TRUE(selected->hasFormat(QString::fromLatin1(DragPayload::mimeType)));
    EXPECT_EQ(list->dragData(indexOf(ids[1]))->text(), DragPayload::messages({ids[1]}));

    // A double click only selects.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(indexOf(ids[1])).center());
    // The double-clicked row replaces the earlier selection of two, in the same way as a single
    // click.
    EXPECT_EQ(model->list().selectedMessageIds(), (std::set<std::int64_t>{ids[1]}));
}

TEST_F(MessageListViewTest, DeleteInTheWindowsListTrashesTheSelectionAndSelectsTheNextRow)
{
    addMailbox("Trash", MailboxRole::trash);
    std::vector<std::int64_t> ids;
    for (int index = 0; index < 4; ++index) {
        ids.push_back(addMessage(inbox, "Message " + std::to_string(index), std::chrono::minutes(index)));
    }
    // The whole window is used here, because the Delete key has to go the way it does for a user.
    window = std::make_unique<MainWindow>(*model);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    settle();
    // As a click in the sidebar does, once the window is up.
    model->list().setSelection(MailboxSelection::mailbox(inbox));
    auto* shown = window->findChild<MessageListView*>(QStringLiteral("messageList"));
    ASSERT_NE(shown, nullptr);
    // Waits for the rows themselves, as the clicks below need their positions.
    ASSERT_TRUE(processEventsUntil([&] { return shown->rows()->rowCount() == 4; }));

    // Dereferences the row lookup, so it may be called only with ids the list shows.
    const auto rowCentre
        = [&](std::int64_t id) { return shown->visualRect(shown->rows()->index(*shown->rows()->rowOf(id))).center(); };
    QTest::mouseClick(shown->viewport(), Qt::LeftButton, {}, rowCentre(ids[1]));
    // Ctrl adds to the selection, where the plain click before it replaced it.
    QTest::mouseClick(shown->viewport(), Qt::LeftButton, Qt::ControlModifier, rowCentre(ids[2]));
    ASSERT_EQ(model->list().selectedMessageIds(), (std::set<std::int64_t>{ids[1], ids[2]}));
    QTest::keyClick(shown, Qt::Key_Delete);

    // The queue is read straight from the store, so the work started by the key has to be finished
    // first.
    model->context().mail()->waitForStoreWork();
    const std::vector<QueuedAction> queued = QueueStore(*store).queuedActions(std::nullopt);
    ASSERT_EQ(queued.size(), 2u);
    for (const QueuedAction& entry : queued) {
        // The list shows a chosen mailbox, so each action names the inbox as its source.
        EXPECT_EQ(entry.action, MailAction::trash(inbox));
    }
    settle();
    EXPECT_EQ(shown->rows()->ids(), (std::vector<std::int64_t>{ids[0], ids[3]}));
    // The row after the two trashed ones takes the selection: ids[3], now the second row.
    EXPECT_EQ(model->list().selectedMessageIds(), std::set<std::int64_t>{ids[3]});
    // The view has exactly that one row selected as well, and nothing is left from the removed
    // rows.
    EXPECT_EQ(shown->selectionModel()->selectedRows().size(), 1);
}

TEST_F(MessageListViewTest, Screenshots)
{
    // Its message must not show up in the inbox: showList(4) counts only the four messages added
    // there.
    const std::int64_t work = addMailbox("Work", MailboxRole::custom);
    addMessage(work, "Quarterly numbers", 5min);
    addMessage(inbox, "Lunch on Friday?", 20min, [](Message& m) { m.snippet = "Short."; });
    addMessage(inbox, "Contract draft", 2h, [](Message& m) {
        m.isSeen = true;
        m.isFlagged = true;
        m.hasAttachments = true;
    });
    // Neither subject nor snippet, to show how a row looks when both are empty.
    addMessage(inbox, "", 26h, [](Message& m) {
        m.isSeen = true;
        m.snippet = "";
    });
    addMessage(inbox, "Holiday plans", 24h * 40, [](Message& m) { m.isSeen = true; });
    showList(4);
    // Index 1 is "Contract draft": at 2h it comes after the lunch message at 20min, so the
    // selected row also has its flag and attachment badges.
    model->list().setSelectedMessageIds({list->rows()->ids()[1]});
    saveShot(*list, "message-list-inbox");

    // Rows the store pins or marks (follow-up, back from snooze, snoozed) drawn from summaries.
    MessageListModel rows;
    const auto now = clock->now();
    // Each summary brings up another variant: unread, badges, follow-up, snoozed, and back from
    // snooze with empty texts. Their dates run from half an hour to 400 days before the test
    // clock.
    rows.update({
        MessageSummary{.id = 1,
            .accountColor = "teal",
            .accountName = "Work",
            .senderDisplay = "Carla Unread",
            .subject = "Unread with account line",
            .snippet = "Unread rows have the dot and a semibold sender.",
            .date = now - 30min},
        MessageSummary{.id = 2,
            .accountColor = "orange",
            .accountName = "Home",
            .senderDisplay = "Dan Flagged",
            .subject = "Flagged with attachment",
            .snippet = "Two badges before the date.",
            .date = now - 48h,
            .isSeen = true,
            .isFlagged = true,
            .hasAttachments = true},
        MessageSummary{.id = 3,
            .accountColor = "Indigo",
            .accountName = "Unknown colour",
            .senderDisplay = "eve@example.org",
            .subject = "Follow-up due",
            .snippet = "No reply yet.",
            .date = now - 72h,
            .isSeen = true,
            .followUpSentAt = now - 72h},
        MessageSummary{.id = 4,
            .accountColor = "teal",
            .accountName = "Work",
            .senderDisplay = "Fay Snoozed",
            .subject = "Snoozed",
            .snippet = "Shows its snooze time.",
            .date = now - 5h,
            .isSeen = true,
            .snoozedUntil = now + 50h},
        MessageSummary{.id = 5,
            .accountColor = "teal",
            .accountName = "Work",
            .senderDisplay = "Gus Back",
            .subject = "",
            .snippet = "",
            .date = now - 24h * 400,
            .isSeen = false,
            .returnedFromSnooze = true},
    });
    // The account names and colours above are drawn only with this on.
    rows.setShowAccount(true);
    Icons::ensureTheme();
    // Declared after `rows`, so it is destroyed first and never holds a model that is gone.
    QListView view;
    view.setModel(&rows);
    // setItemDelegate() does not take ownership, so the view is passed as parent to delete the
    // delegate. The delegate gets the test clock, the same one the dates above were counted from,
    // so the drawn times are relative to it.
    view.setItemDelegate(new MessageRowDelegate(
        &view, [&] { return QDateTime::fromSecsSinceEpoch(std::chrono::system_clock::to_time_t(clock->now())); }));
    view.resize(380, 520);
    view.show();
    saveShot(view, "message-rows");

    window = std::make_unique<MainWindow>(*model);
    window->show();
    settle();
    // The list's title is the window's.
    model->list().setSelection(MailboxSelection::mailbox(inbox));
    settle();
    // The inbox goes by its translated name, not by the path "INBOX" it is stored under.
    EXPECT_EQ(window->windowTitle(), qtTrId("mailbox.inbox"));
    saveShot(*window, "main-window-message-list");
}

}  // namespace
}  // namespace corvane::testing
