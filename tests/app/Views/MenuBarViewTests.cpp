// The main window's menu bar over a started model: its menus and keys, entries enabled by the
// selection, Ctrl+1 and the favourites' keys choosing the sidebar selection, the drafts submenu,
// and screenshots of the menus.
#include "App/AppModel.h"
#include "App/Translations.h"
#include "Compose/DraftStore.h"
#include "Folders/FolderStore.h"
#include "QtEventLoop.h"
#include "Screenshot.h"
#include "StartedModel.h"
#include "Views/MainWindow.h"
#include "Views/MenuBar.h"

#include <QCoreApplication>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using Entry = MenuBar::Entry;

// Drives the real main window over a model started in SetUp and checks the menu bar against the
// model's state. showWindow() builds the window and hands back its menu bar; a test then seeds the
// store, settles, sets the selection on the model and reads the menu's actions. Key presses go to
// the window and are judged by the selection they leave in the model, so the path from shortcut to
// model is covered. The window is built on the model and has to be gone before the base class
// tears down.
class MenuBarViewTest : public testing::StartedModel {
protected:
    void SetUp() override { startModel(); }

    void TearDown() override
    {
        // The window was constructed on *model, so it is destroyed while the model still exists.
        window.reset();
        StartedModel::TearDown();
    }

    // Replaces the fixture's window and returns the menu bar reached through it. The reference is
    // good only until the next showWindow() or window.reset().
    MenuBar& showWindow()
    {
        window = std::make_unique<MainWindow>(*model);
        window->show();
        // EXPECT and not ASSERT, because gtest's fatal assertions return without a value and so
        // compile only in void functions.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        settle();
        return *window->commandsMenu();
    }

    // Separators become "|", so one comparison covers both the order of the entries and where the
    // groups divide.
    static QStringList texts(const QMenu& menu)
    {
        QStringList result;
        for (const QAction* action : menu.actions()) {
            result << (action->isSeparator() ? QStringLiteral("|") : action->text());
        }
        return result;
    }

    std::unique_ptr<MainWindow> window;
};

TEST_F(MenuBarViewTest, MenusKeysAndEnabledStatesFollowTheModel)
{
    MenuBar& menu = showWindow();
    QStringList titles;
    for (const QAction* top : menu.actions()) {
        titles << top->text();
    }
    EXPECT_EQ(titles, (QStringList{"File", "Edit", "Message", "Mailbox", "Help"}));
    // With no account and no message in the store there is nothing to write from or act on; the
    // shortcuts checked below are already set even so.
    EXPECT_FALSE(menu.action(Entry::newMessage)->isEnabled());
    EXPECT_FALSE(menu.action(Entry::archive)->isEnabled());
    EXPECT_EQ(menu.action(Entry::reply)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
    EXPECT_EQ(menu.action(Entry::archive)->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_A));
    EXPECT_EQ(menu.action(Entry::unifiedInbox)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_1));

    const std::int64_t account = addAccount("asa@example.se");
    const std::int64_t inbox = addMailbox(account, "INBOX", MailboxRole::inbox);
    const std::int64_t projects = addMailbox(account, "Projekt/2025");
    // Written straight to the store, like the messages below; the settle() that follows gives the
    // model and the menu time to take it in.
    FolderStore(*store).setFavorite(projects, true);
    const std::int64_t first = addMessage(account, inbox);
    const std::int64_t second = addMessage(account, inbox);
    settle();
    show({first, second});
    // Two messages at once separate the entries: archive works on several, while reply and print
    // need exactly one and come on at the next selection.
    model->list().setSelectedMessageIds({first, second});
    EXPECT_TRUE(menu.action(Entry::newMessage)->isEnabled());
    EXPECT_TRUE(menu.action(Entry::archive)->isEnabled());
    EXPECT_FALSE(menu.action(Entry::reply)->isEnabled());
    EXPECT_FALSE(menu.action(Entry::print)->isEnabled());
    model->list().setSelectedMessageIds({first});
    EXPECT_TRUE(menu.action(Entry::reply)->isEnabled());
    EXPECT_TRUE(menu.action(Entry::print)->isEnabled());

    // The favourite gets Ctrl+2, shown by its path, ahead of the new-folder entry.
    ASSERT_EQ(menu.favoriteActions().size(), 1u);
    EXPECT_EQ(menu.favoriteActions().front()->text(), "Projekt/2025");
    EXPECT_EQ(menu.favoriteActions().front()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_2));
    // The favourite's key is pressed before Ctrl+1, so the unified inbox has to be reached from
    // another selection and cannot pass merely by having been there already.
    QTest::keyClick(window.get(), Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(model->list().selection(), MailboxSelection::favorite(projects));
    QTest::keyClick(window.get(), Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(model->list().selection(), MailboxSelection::unifiedInbox());
    auto* mailbox = window->findChild<QMenu*>(QStringLiteral("mailboxMenu"));
    ASSERT_TRUE(mailbox);
    EXPECT_EQ(texts(*mailbox),
        (QStringList{"Command Palette", "Search", "|", "All Inboxes", "Projekt/2025", "|", "New Folder…"}));

    // Ctrl+K opens the command palette in the main window.
    QTest::keyClick(window.get(), Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(model->commands().palette(), PaletteMode::commands);
    model->commands().setPalette(std::nullopt);

    // The drafts submenu lists the drafts being written; one without a subject by the fallback.
    EXPECT_TRUE(testing::processEventsUntil(
        [&] { return texts(*menu.draftsMenu()) == QStringList{qtTrId("menu.drafts.empty")}; }, 5s));
    // The outer optional tells that the callback ran, the inner one carries the draft's id or
    // none. The wait looks at the outer one only, so an answer without an id ends it too.
    std::optional<std::optional<std::int64_t>> created;
    model->newDraft(ComposeKind::newMessage, std::nullopt, nullptr, [&](std::optional<std::int64_t> id) { created = id; });
    ASSERT_TRUE(testing::processEventsUntil([&] { return created.has_value(); }, 10s));
    // The submenu's new content is polled for after the call, not read at once; on a timeout the
    // texts it did hold are printed.
    menu.reloadDrafts();
    EXPECT_TRUE(testing::processEventsUntil(
        [&] { return texts(*menu.draftsMenu()) == QStringList{qtTrId("compose.noSubject")}; }, 5s))
        << texts(*menu.draftsMenu()).join(", ").toStdString();
}

TEST_F(MenuBarViewTest, Screenshots)
{
    const std::int64_t account = addAccount("asa@example.se");
    const std::int64_t inbox = addMailbox(account, "INBOX", MailboxRole::inbox);
    FolderStore(*store).setFavorite(addMailbox(account, "Kunder"), true);
    const std::int64_t message = addMessage(account, inbox);
    // Five menus in two languages give ten shots. The translation is installed before the window
    // is built, so the window's texts are created in that language.
    for (const auto& [language, locale] :
        {std::pair{"en", QLocale(QLocale::English)}, std::pair{"sv", QLocale(QLocale::Swedish, QLocale::Sweden)}}) {
        Translations::install(*QCoreApplication::instance(), locale);
        MenuBar& menu = showWindow();
        show({message});
        model->list().setSelectedMessageIds({message});
        for (const char* name : {"fileMenu", "editMenu", "messageMenu", "mailboxMenu", "helpMenu"}) {
            auto* shown = window->findChild<QMenu*>(QString::fromLatin1(name));
            ASSERT_TRUE(shown) << name;
            // The entries are refreshed after the selection was made and before the popup opens,
            // so the shot shows states for one selected message.
            menu.refresh();
            // popup() returns at once, unlike exec(), so the loop keeps control and waits for the
            // menu to become visible.
            shown->popup(window->mapToGlobal(QPoint(40, 40)));
            ASSERT_TRUE(testing::processEventsUntil([&] { return shown->isVisible(); }, 5s));
            // The name joins menu and language, for example "menu-fileMenu-sv".
            testing::saveShot(*shown, (std::string("menu-") + name + "-" + language).c_str());
            shown->hide();
        }
        // Destroyed here so the next round does not build its window while this one is still open.
        window.reset();
    }
    // Translations belong to the application object, which outlives the test; English is put back
    // for the tests that run after it.
    Translations::install(*QCoreApplication::instance(), QLocale(QLocale::English));
}

}  // namespace
}  // namespace corvane
