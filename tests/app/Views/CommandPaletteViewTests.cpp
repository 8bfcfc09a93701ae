// The command palette sheet and the single-key style in the main window over a started model:
// opening, typing, the highlight, choosing an entry, the keys the window takes and leaves alone,
// and screenshots of both palette modes.
#include "App/AppModel.h"
#include "QtEventLoop.h"
#include "Queue/QueueStore.h"
#include "Screenshot.h"
#include "StartedModel.h"
#include "Views/CommandPalette.h"
#include "Views/MainWindow.h"
#include "Views/MessageListView.h"
#include "Views/PaletteRows.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace corvane::testing {
namespace {

class CommandPaletteViewTest : public StartedModel {
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The reader would queue a read mark for every message it shows; only the palette's
        // actions are counted here.
        defaults[QStringLiteral("markReadMode")] = QStringLiteral("manual");
        ASSERT_NO_FATAL_FAILURE(startModel({.userDefault = defaultsFrom(defaults)}));
        accountA = addAccount("anna@work.example", AccountKind::imap, "indigo");
        inboxA = addMailbox(accountA, "INBOX", MailboxRole::inbox);
        archiveA = addMailbox(accountA, "Archive", MailboxRole::archive);
        sentA = addMailbox(accountA, "Sent", MailboxRole::sent);
        acmeA = addMailbox(accountA, "Clients/Acme");
        accountB = addAccount("anna@home.example", AccountKind::gmail, "orange");
        addMailbox(accountB, "INBOX", MailboxRole::inbox);
        addMailbox(accountB, "Travel");
        for (int row = 0; row < 3; ++row) {
            rows.push_back(StartedModel::addMessage(accountA, inboxA, [this](Message& message) {
                message.date = clock->now() - std::chrono::minutes(messages);
                message.subject = "Quarterly report " + std::to_string(messages);
            }));
        }
        window = std::make_unique<MainWindow>(*model);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        settle();
        model->list().setSelection(MailboxSelection::mailbox(inboxA));
        show(rows);
        model->list().setSelectedMessageId(rows[0]);
    }

    void TearDown() override
    {
        window.reset();
        StartedModel::TearDown();
    }

    std::vector<QueuedAction> queue()
    {
        model->context().mail()->waitForStoreWork();
        return QueueStore(*store).queuedActions(std::nullopt);
    }

    // Opens the palette through the window's own key.
    CommandPalette& openPalette()
    {
        QTest::keyClick(window->windowHandle(), Qt::Key_K, Qt::ControlModifier);
        processPendingEvents();
        EXPECT_NE(window->palette(), nullptr);
        return *window->palette();
    }

    std::vector<QString> shownIds(const CommandPalette& palette) const
    {
        std::vector<QString> ids;
        for (const PaletteItem& item : palette.rows().items()) {
            ids.push_back(item.id);
        }
        return ids;
    }

    // The rows assistive technology hears as selected.
    static std::vector<int> selectedForAccessibility(const CommandPalette& palette)
    {
        // Built afresh: with no assistive technology running, a cached tree misses the list's
        // resets, which one that runs is told of.
        if (QAccessibleInterface* cached = QAccessible::queryAccessibleInterface(palette.list())) {
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(cached));
        }
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(palette.list());
        std::vector<int> selected;
        if (!list || !list->tableInterface()) {
            ADD_FAILURE() << "the list has no accessible table";
            return selected;
        }
        for (int row = 0; row < palette.rows().rowCount(); ++row) {
            QAccessibleInterface* cell = list->tableInterface()->cellAt(row, 0);
            if (cell && cell->state().selected) {
                selected.push_back(row);
            }
        }
        return selected;
    }

    // A key typed in the main window as the window system delivers it.
    void type(char key) { QTest::keyClick(window->windowHandle(), key); }

    std::map<QString, QVariant> defaults;
    std::unique_ptr<MainWindow> window;
    std::int64_t accountA = 0, inboxA = 0, archiveA = 0, sentA = 0, acmeA = 0, accountB = 0;
    std::vector<std::int64_t> rows;
};

TEST_F(CommandPaletteViewTest, TypingArchAndReturnArchivesTheSelectedMessage)
{
    CommandPalette& palette = openPalette();
    EXPECT_EQ(model->commands().palette(), PaletteMode::commands);
    EXPECT_TRUE(palette.isVisible());
    EXPECT_EQ(palette.size(), CommandPalette::frameSize);
    EXPECT_EQ(palette.queryField()->placeholderText(), qtTrId("palette.prompt"));

    QTest::keyClicks(palette.queryField(), QStringLiteral("arch"));
    ASSERT_FALSE(palette.rows().items().empty());
    EXPECT_EQ(palette.rows().items().front().id, "action-archive");
    EXPECT_EQ(palette.rows().items().back().id, "search");
    EXPECT_EQ(palette.highlighted(), 0);
    QTest::keyClick(palette.queryField(), Qt::Key_Return);
    processPendingEvents();

    const std::vector<QueuedAction> queued = queue();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].messageId, rows[0]);
    EXPECT_EQ(queued[0].action, MailAction::archive(inboxA));
    EXPECT_EQ(model->list().selectedMessageIds(), std::set<std::int64_t>{rows[1]});
    EXPECT_EQ(model->commands().palette(), std::nullopt);
    EXPECT_EQ(window->palette(), nullptr);
}

TEST_F(CommandPaletteViewTest, ArrowsStopAtTheEndsEscapeClosesAndMoveAsksForAFreshPalette)
{
    CommandPalette& palette = openPalette();
    QLineEdit* query = palette.queryField();
    QTest::keyClick(query, Qt::Key_Up);
    EXPECT_EQ(palette.highlighted(), 0);
    EXPECT_EQ(selectedForAccessibility(palette), std::vector<int>{0});
    const int count = palette.rows().rowCount();
    for (int press = 0; press < count + 2; ++press) {
        QTest::keyClick(query, Qt::Key_Down);
    }
    EXPECT_EQ(palette.highlighted(), count - 1);
    EXPECT_EQ(selectedForAccessibility(palette), std::vector<int>{count - 1});
    // Typing puts the highlight back on the first row.
    QTest::keyClicks(query, QStringLiteral("move"));
    EXPECT_EQ(palette.highlighted(), 0);
    EXPECT_EQ(selectedForAccessibility(palette), std::vector<int>{0});
    EXPECT_EQ(shownIds(palette).front(), "action-moveTo");

    // The move command closes this palette and asks for one in move mode, fresh and empty.
    QTest::keyClick(query, Qt::Key_Return);
    processPendingEvents();
    ASSERT_NE(window->palette(), nullptr);
    CommandPalette& move = *window->palette();
    EXPECT_NE(&move, &palette);
    EXPECT_EQ(move.mode(), PaletteMode::move);
    EXPECT_EQ(model->commands().palette(), PaletteMode::move);
    EXPECT_TRUE(move.queryField()->text().isEmpty());
    EXPECT_EQ(move.queryField()->placeholderText(), qtTrId("palette.movePrompt"));
    // Every mailbox of the account but the one in view, in the account's order.
    std::vector<QString> targets;
    for (const Mailbox& mailbox : model->messageActions().moveTargets(accountA)) {
        targets.push_back(QStringLiteral("move-%1").arg(*mailbox.id));
    }
    EXPECT_EQ(shownIds(move), targets);
    EXPECT_EQ(targets.size(), 3u);

    // Nothing matches: the empty text shows, Return does nothing and the palette stays.
    QTest::keyClicks(move.queryField(), QStringLiteral("zzz"));
    EXPECT_EQ(move.rows().rowCount(), 0);
    EXPECT_FALSE(move.findChild<QLabel*>(QStringLiteral("paletteNoResults"))->isHidden());
    QTest::keyClick(move.queryField(), Qt::Key_Down);
    EXPECT_EQ(move.highlighted(), 0);
    QTest::keyClick(move.queryField(), Qt::Key_Return);
    EXPECT_EQ(window->palette(), &move);

    QTest::keyClick(move.queryField(), Qt::Key_Escape);
    processPendingEvents();
    EXPECT_EQ(window->palette(), nullptr);
    EXPECT_EQ(model->commands().palette(), std::nullopt);
    EXPECT_TRUE(queue().empty());
}

TEST_F(CommandPaletteViewTest, ClickingARowRunsIt)
{
    CommandPalette& palette = openPalette();
    QTest::keyClicks(palette.queryField(), QStringLiteral("go sent"));
    ASSERT_EQ(shownIds(palette).front(), "action-goSent");
    const QModelIndex second = palette.rows().index(1);
    ASSERT_TRUE(second.isValid());
    QTest::mouseClick(palette.list()->viewport(), Qt::LeftButton, {}, palette.list()->visualRect(second).center());
    processPendingEvents();
    EXPECT_EQ(window->palette(), nullptr);
    // The second row is the sent mailbox's own go-to entry.
    ASSERT_TRUE(model->list().selection());
    EXPECT_EQ(model->list().selection()->kind(), MailboxSelection::Kind::mailbox);
    EXPECT_EQ(model->list().selection(), MailboxSelection::mailbox(sentA));
}

TEST_F(CommandPaletteViewTest, SingleKeysActInTheListAndNeverInTheSearchField)
{
    defaults[QStringLiteral("shortcutStyle")] = QStringLiteral("gmail");
    auto* list = window->findChild<MessageListView*>();
    ASSERT_NE(list, nullptr);
    list->setFocus();
    processPendingEvents();

    type('j');
    EXPECT_EQ(model->list().selectedMessageIds(), std::set<std::int64_t>{rows[1]});
    type('e');
    std::vector<QueuedAction> queued = queue();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].messageId, rows[1]);
    EXPECT_EQ(queued[0].action, MailAction::archive(inboxA));

    // In the search field an "e" is text.
    auto* search = window->findChild<QLineEdit*>(QStringLiteral("search"));
    ASSERT_NE(search, nullptr);
    search->setFocus();
    processPendingEvents();
    type('e');
    EXPECT_EQ(search->text(), "e");
    EXPECT_EQ(queue().size(), 1u);

    // "?" opens the palette; keys then go to it, not to the window.
    list->setFocus();
    type('?');
    processPendingEvents();
    ASSERT_NE(window->palette(), nullptr);
    type('e');
    EXPECT_EQ(queue().size(), 1u);

    // The default style takes no single key.
    QTest::keyClick(window->palette()->queryField(), Qt::Key_Escape);
    processPendingEvents();
    defaults.clear();
    list->setFocus();
    type('j');
    EXPECT_EQ(queue().size(), 1u);
}

TEST_F(CommandPaletteViewTest, Screenshots)
{
    defaults[QStringLiteral("shortcutStyle")] = QStringLiteral("gmail");
    CommandPalette& palette = openPalette();
    saveShot(palette, "palette-commands");
    QTest::keyClicks(palette.queryField(), QStringLiteral("ar"));
    saveShot(palette, "palette-commands-ar");
    QTest::keyClick(palette.queryField(), Qt::Key_Escape);
    processPendingEvents();

    model->list().setSelectedMessageIds({rows[0], rows[1]});
    model->commands().perform(ShortcutAction::moveTo);
    processPendingEvents();
    ASSERT_NE(window->palette(), nullptr);
    saveShot(*window->palette(), "palette-move");
}

}  // namespace
}  // namespace corvane::testing
