// The main window's message actions over a started model on a seeded database: the toolbar, the
// command keys, the context menu's items and the multi-selection pane.
#include "App/AppModel.h"
#include "QtEventLoop.h"
#include "Queue/QueueStore.h"
#include "StartedModel.h"
#include "Views/MainWindow.h"
#include "Views/MessageActionsMenu.h"
#include "Views/MultiSelectionActions.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane::testing {
namespace {

// Triggers message actions through the toolbar, keys, context menus and the multi-selection pane,
// and checks what lands in the action queue and which messages stay selected. SetUp seeds two
// accounts, since several results depend on whether the messages share one. A test selects through
// the model, triggers a control, then calls queue(), which first waits for the mail work so that
// the action is already stored. The window is built on the model and has to be destroyed before
// the base class's TearDown.
class MessageActionsViewTest : public StartedModel {
protected:
    void SetUp() override
    {
        // A fatal failure inside startModel() returns only from that call; the wrapper ends SetUp
        // as well, before the lines below use a model that did not start.
        ASSERT_NO_FATAL_FAILURE(startModel());
        accountA = addAccount("a@example.org");
        inboxA = addMailbox(accountA, "INBOX", MailboxRole::inbox);
        // The id is not kept: the context menu test meets this mailbox by name among the Move To
        // targets.
        addMailbox(accountA, "Trash", MailboxRole::trash);
        projectsA = addMailbox(accountA, "Projects/2024");
        accountB = addAccount("b@example.org");
        inboxB = addMailbox(accountB, "INBOX", MailboxRole::inbox);
    }

    void TearDown() override
    {
        // Destroyed first, because it was constructed on *model.
        window.reset();
        StartedModel::TearDown();
    }

    // Hides the base class's addMessage, hence the qualified call. Messages are unread by default,
    // which decides whether a toggle offers or queues read or unread.
    std::int64_t addMessage(std::int64_t accountId, std::int64_t mailboxId, bool seen = false)
    {
        return StartedModel::addMessage(accountId, mailboxId, [&](Message& message) { message.isSeen = seen; });
    }

    // Does not wait for activation; a test that presses shortcut keys has to activate the window
    // and wait for it itself.
    MainWindow& showWindow()
    {
        window = std::make_unique<MainWindow>(*model);
        window->show();
        settle();
        return *window;
    }

    // Reads the queue afresh on each call, after pending store work is done; without that wait an
    // action triggered just before could be missed.
    std::vector<QueuedAction> queue()
    {
        model->context().mail()->waitForStoreWork();
        return QueueStore(*store).queuedActions(std::nullopt);
    }

    // A separator would show up as an empty string, so the expected lists also state that these
    // menus have none.
    static QStringList texts(const QMenu& menu)
    {
        QStringList result;
        for (const QAction* action : menu.actions()) {
            result << action->text();
        }
        return result;
    }

    std::unique_ptr<MainWindow> window;
    std::int64_t accountA = 0, inboxA = 0, projectsA = 0, accountB = 0, inboxB = 0;
};

TEST_F(MessageActionsViewTest, ToolbarDeleteTrashesTheSelectionInListOrderAndSelectsTheNextRow)
{
    std::vector<std::int64_t> rows;
    for (int row = 0; row < 4; ++row) {
        rows.push_back(addMessage(accountA, inboxA));
    }
    showWindow();
    // A mailbox is chosen, so the queued action names it as the source: trash(inboxA). The tests
    // that leave the unified inbox showing get std::nullopt there instead.
    model->list().setSelection(MailboxSelection::mailbox(inboxA));
    show(rows);
    // Given against list order; the queue must still hold rows[1] before rows[2].
    model->list().setSelectedMessageIds({rows[2], rows[1]});

    auto* toolbar = window->findChild<QToolBar*>(QStringLiteral("toolbar"));
    ASSERT_NE(toolbar, nullptr);
    auto* trash = toolbar->findChild<QAction*>(QStringLiteral("delete"));
    ASSERT_NE(trash, nullptr);
    // trigger() does nothing on a disabled action, so this tells a disabled button apart from an
    // action that failed to queue.
    ASSERT_TRUE(trash->isEnabled());
    trash->trigger();

    const std::vector<QueuedAction> queued = queue();
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0].messageId, rows[1]);
    EXPECT_EQ(queued[1].messageId, rows[2]);
    for (const QueuedAction& entry : queued) {
        EXPECT_EQ(entry.action, MailAction::trash(inboxA));
    }
    // With rows 1 and 2 gone, the selection moves to the row after them, rows[3], and not back to
    // rows[0].
    EXPECT_EQ(model->list().selectedMessageIds(), std::set<std::int64_t>{rows[3]});
}

TEST_F(MessageActionsViewTest, CommandKeysRunThroughTheModel)
{
    const std::int64_t first = addMessage(accountA, inboxA);
    const std::int64_t second = addMessage(accountA, inboxA);
    showWindow();
    window->activateWindow();
    // Shortcuts fire only in the active window, so going on without activation would make the key
    // checks below meaningless.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    show({first, second});
    // Only the first message is selected, which leaves the second as the row to move to once the
    // first is trashed.
    model->list().setSelectedMessageIds({first});

    auto* toggleRead = window->findChild<QAction*>(QStringLiteral("shortcuts.toggleRead"));
    ASSERT_NE(toggleRead, nullptr);
    EXPECT_EQ(toggleRead->text(), QStringLiteral("Toggle Read"));
    EXPECT_EQ(toggleRead->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_U));
    QTest::keyClick(window.get(), Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(queue().size(), 1u);
    // The message was added unread, so toggling queues setSeen(true).
    EXPECT_EQ(queue().front().action, MailAction::setSeen(true));

    // In the search field Delete deletes the character after the cursor, and no message.
    auto* search = window->findChild<QLineEdit*>(QStringLiteral("search"));
    ASSERT_NE(search, nullptr);
    // The first message stays selected while the field has the focus, so a Delete that slipped
    // past the field would have something to trash.
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("två fakturor"));
    // Home puts the cursor before the "t", which is the character Delete then removes.
    QTest::keyClick(search, Qt::Key_Home);
    QTest::keyClick(search, Qt::Key_Delete);
    EXPECT_EQ(search->text(), QStringLiteral("vå fakturor"));
    // Ctrl+Backspace stays the field's as well: it deletes the word before the cursor.
    QTest::keyClick(search, Qt::Key_End);
    QTest::keyClick(search, Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(search->text(), QStringLiteral("vå "));
    // Still only the read toggle: neither editing key reached the message commands.
    ASSERT_EQ(queue().size(), 1u);

    // In the list it trashes the selection.
    auto* list = window->findChild<QWidget*>(QStringLiteral("messageList"));
    ASSERT_NE(list, nullptr);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Delete);
    const std::vector<QueuedAction> queued = queue();
    ASSERT_EQ(queued.size(), 2u);
    // No mailbox was chosen in this test, so the action carries no source mailbox.
    EXPECT_EQ(queued.back().action, MailAction::trash(std::nullopt));
    // The move to the second message also sets up the archive step below, which acts on it without
    // a new selection.
    EXPECT_EQ(model->list().selectedMessageIds(), std::set<std::int64_t>{second});

    // Archive is Ctrl+Alt+A, not on the Super key the desktop keeps.
    auto* archive = window->findChild<QAction*>(QStringLiteral("actions.archive"));
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(archive->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_A));
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier | Qt::AltModifier);
    // Read toggle, trash and archive: one entry each, with the newest at the back.
    ASSERT_EQ(queue().size(), 3u);
    EXPECT_EQ(queue().back().messageId, second);
    EXPECT_EQ(queue().back().action, MailAction::archive(std::nullopt));
}

TEST_F(MessageActionsViewTest, ContextMenuItemsFollowTheMessages)
{
    const std::int64_t unread = addMessage(accountA, inboxA);
    const std::int64_t read = addMessage(accountA, inboxA, true);
    const std::int64_t ofB = addMessage(accountB, inboxB, true);
    settle();
    show({unread, read, ofB});

    QMenu menu;
    // The menu is built directly from the model's actions and the rows, with no window. One
    // unread, unflagged message yields "Mark as Read" and "Flag".
    addMessageActions(menu, model->messageActions(), model->list().rows({unread}));
    EXPECT_EQ(texts(menu), (QStringList{"Archive", "Delete", "Mark as Read", "Flag", "Move To"}));
    QMenu* moveTo = menu.findChild<QMenu*>(QStringLiteral("moveTo"));
    ASSERT_NE(moveTo, nullptr);
    // The unified inbox shows: every mailbox of the account is a target; folders by their path.
    EXPECT_EQ(texts(*moveTo), (QStringList{"Inbox", "Trash", "Projects/2024"}));
    // Index 2 is "Projects/2024" in the list just checked, so the move must name projectsA as its
    // target.
    moveTo->actions().at(2)->trigger();
    const std::vector<QueuedAction> queued = queue();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].action, MailAction::move(std::nullopt, projectsA));

    QMenu twoAccounts;
    // Messages of two accounts share no target mailbox, so Move To is left out; both are read, so
    // the entry offers unread.
    addMessageActions(twoAccounts, model->messageActions(), model->list().rows({read, ofB}));
    EXPECT_EQ(texts(twoAccounts), (QStringList{"Archive", "Delete", "Mark as Unread", "Flag"}));
    // Index 2 is "Mark as Unread". It queues one entry per message, so the move already queued
    // plus two makes three.
    twoAccounts.actions().at(2)->trigger();
    EXPECT_EQ(queue().size(), 3u);

    // Ids the list does not show have no rows to act on.
    QMenu gone;
    addMessageActions(gone, model->messageActions(), model->list().rows({9'999}));
    // An empty set of rows gets the labels of messages that are all read and all flagged, and no
    // Move To.
    EXPECT_EQ(texts(gone), (QStringList{"Archive", "Delete", "Mark as Unread", "Remove Flag"}));
}

TEST_F(MessageActionsViewTest, TwoSelectedMessagesShowTheMultiSelectionPane)
{
    const std::int64_t a1 = addMessage(accountA, inboxA);
    const std::int64_t a2 = addMessage(accountA, inboxA);
    const std::int64_t b1 = addMessage(accountB, inboxB);
    showWindow();
    auto* detail = window->findChild<QStackedWidget*>(QStringLiteral("detailColumn"));
    ASSERT_NE(detail, nullptr);
    auto* pane = detail->findChild<QWidget*>(QStringLiteral("multiSelection"));
    auto* actions = detail->findChild<MultiSelectionActions*>();
    ASSERT_TRUE(pane && actions);
    // With nothing selected the pane exists in the stack but is not the current page.
    EXPECT_NE(detail->currentWidget(), pane);

    model->list().setSelectedMessageIds({a1, a2});
    // No settle() in between: the pane follows the selection within the call itself.
    EXPECT_EQ(detail->currentWidget(), pane);
    EXPECT_EQ(
        pane->findChild<QLabel*>(QStringLiteral("multiSelectionTitle"))->text(), QStringLiteral("2 messages selected"));
    auto* read = actions->findChild<QPushButton*>(QStringLiteral("toggleRead"));
    auto* move = actions->findChild<QPushButton*>(QStringLiteral("moveTo"));
    auto* note = actions->findChild<QLabel*>(QStringLiteral("moveSeveralAccounts"));
    EXPECT_EQ(read->text(), QStringLiteral("Mark as Read"));
    // isVisibleTo() asks whether the button would show if its parent did, so the answer does not
    // hang on the window being on screen.
    EXPECT_TRUE(move->isVisibleTo(actions));
    EXPECT_FALSE(note->isVisibleTo(actions));

    // Marking them read shows in the pane once the change is committed.
    read->click();
    // Two waits, in this order: the store work has to finish before settle() can carry the result
    // to the pane.
    model->context().mail()->waitForStoreWork();
    settle();
    EXPECT_EQ(read->text(), QStringLiteral("Mark as Unread"));

    // One message from each account: the move button gives way to the note, matching the context
    // menu without Move To.
    model->list().setSelectedMessageIds({a1, b1});
    EXPECT_FALSE(move->isVisibleTo(actions));
    EXPECT_TRUE(note->isVisibleTo(actions));

    // One message is no longer a multiple selection, so the column leaves the pane.
    model->list().setSelectedMessageIds({a1});
    EXPECT_NE(detail->currentWidget(), pane);
}

}  // namespace
}  // namespace corvane::testing
