// Quit, preferences and about as a Linux desktop has them: File → Quit (Ctrl+Q), Edit →
// Preferences (Ctrl+,) and Help → About, in the menu bar of every window and in the palette; and
// Help → Check for Updates in a build without an update host.
#include "App/AppModel.h"
#include "App/Updates/UpdateController.h"
#include "Auth/HTTPTransport.h"
#include "QtEventLoop.h"
#include "StartedModel.h"
#include "Views/ApplicationWindows.h"
#include "Views/CommandPalette.h"
#include "Views/Compose/ComposeWindow.h"
#include "Views/MenuBar.h"
#include "Views/PaletteRows.h"
#include "Views/SettingsView.h"
#include "Views/UpdateNoticeBar.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace std::chrono_literals;

// Drives the real windows with synthetic keys and clicks and checks what a person would see. The
// fixture starts a model, builds the application windows over it and hands them a callback that
// counts program ends. Each test then acts on a window, its menu bar or the palette, and reads the
// outcome from window visibility, dialog texts and that counter. The windows refer to the model,
// so they are made after it and destroyed before it. Keys reach a shortcut only in the active
// window, so activation comes before each key press.
class ProgramCommandsViewTest : public testing::StartedModel {
protected:
    void SetUp() override
    {
        // The windows take the model by reference, so it has to exist first. The callback only
        // counts, so a test goes on running after Quit and can check the result.
        startModel();
        windows = std::make_unique<ApplicationWindows>(*model, [this] { ++programEnds; });
        MainWindow& main = windows->mainWindow();
        main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
        main.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
        settle();
    }

    void TearDown() override
    {
        // The windows close, and a compose window's session discards its draft, while the model
        // is still there.
        windows.reset();
        // Handles what the closing windows posted before the base class takes its turn.
        testing::processPendingEvents();
        StartedModel::TearDown();
    }

    // Finds the settings by looking inside every top-level window for a SettingsView. A window
    // that was closed but still exists is hidden and does not count, so null means that no
    // settings are on screen. The result is the view inside the window, which is why callers go
    // through window() to close it.
    static SettingsView* shownSettings()
    {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* settings = window->findChild<SettingsView*>(); settings && window->isVisible()) {
                return settings;
            }
        }
        return nullptr;
    }

    // Clicks the menu bar's title and then the entry, as a person does.
    static void chooseFromMenu(QMenuBar& bar, const QString& menuName, const QString& entryName)
    {
        // Menus and entries are found by object name, so the lookup does not depend on the
        // displayed text.
        auto* menu = bar.findChild<QMenu*>(menuName);
        ASSERT_TRUE(menu);
        // actionGeometry() is in the bar's own coordinates, as mouseClick() expects. The menu must
        // be open before the entry inside it can be clicked the same way.
        QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.actionGeometry(menu->menuAction()).center());
        ASSERT_TRUE(testing::processEventsUntil([&] { return menu->isVisible(); }, 5s));
        QAction* entry = menu->findChild<QAction*>(entryName);
        ASSERT_TRUE(entry);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
        testing::processPendingEvents();
    }

    // A new draft's window, shown and active; null when it could not be made.
    QWidget* openCompose()
    {
        // ASSERT macros need a function returning void, so this helper reports each failure as
        // null and its callers assert on the pointer.
        const std::int64_t account = addAccount("asa@example.se");
        addMailbox(account, "INBOX", MailboxRole::inbox);
        settle();
        // The outer optional tells whether the callback has run, the inner one whether a draft was
        // made. Still empty after 10 s is a timeout, set but holding nullopt is a failed creation,
        // and holding 7 opens the compose window for draft 7.
        std::optional<std::optional<std::int64_t>> created;
        model->newDraft(
            ComposeKind::newMessage, std::nullopt, nullptr, [&](std::optional<std::int64_t> id) { created = id; });
        if (!testing::processEventsUntil([&] { return created.has_value(); }, 10s) || !*created) {
            return nullptr;
        }
        QWidget* compose = windows->registry().openCompose(**created);
        compose->activateWindow();
        return QTest::qWaitForWindowActive(compose) ? compose : nullptr;
    }

    // Reset by hand in TearDown(), because members are destroyed only after the base TearDown()
    // has run.
    std::unique_ptr<ApplicationWindows> windows;
    // A count rather than a flag, so that a test can tell one end from two.
    int programEnds = 0;
};

// Three windows are open and the key goes to just one of them, so the other two can close only if
// quitting reaches beyond the window that has the focus.
TEST_F(ProgramCommandsViewTest, CtrlQClosesEveryWindowAndThenEndsTheProgram)
{
    MainWindow& main = windows->mainWindow();
    QAction* quit = main.commandsMenu()->action(MenuBar::Entry::quit);
    EXPECT_EQ(quit->text(), QStringLiteral("Quit"));
    EXPECT_EQ(quit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    QWidget* settings = windows->registry().openSettings();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(settings));
    QWidget* compose = openCompose();
    ASSERT_TRUE(compose);

    // Pressed in the compose window, which has the same menu bar.
    QTest::keyClick(compose, Qt::Key_Q, Qt::ControlModifier);
    // There is no wait here: the windows must be closed and the end counted by the time keyClick()
    // returns.
    EXPECT_FALSE(main.isVisible());
    EXPECT_FALSE(settings->isVisible());
    EXPECT_FALSE(compose->isVisible());
    EXPECT_EQ(programEnds, 1);
}

TEST_F(ProgramCommandsViewTest, CtrlQQuitsFromTheSettingsWindowToo)
{
    QWidget* settings = windows->registry().openSettings();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(settings));
    settings->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(settings));
    QTest::keyClick(settings, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(windows->mainWindow().isVisible());
    EXPECT_EQ(programEnds, 1);
}

TEST_F(ProgramCommandsViewTest, CtrlCommaOpensPreferencesFromTheMainAndAComposeWindow)
{
    MainWindow& main = windows->mainWindow();
    EXPECT_EQ(main.commandsMenu()->action(MenuBar::Entry::preferences)->text(), QStringLiteral("Preferences…"));
    // Nothing is shown beforehand, so the settings found later must come from the key press.
    ASSERT_FALSE(shownSettings());
    QTest::keyClick(&main, Qt::Key_Comma, Qt::ControlModifier);
    ASSERT_TRUE(testing::processEventsUntil([] { return shownSettings() != nullptr; }, 5s));
    // Closed again so that the compose window's half of the test starts from the same state, which
    // is asserted below.
    shownSettings()->window()->close();

    // A compose window has the same menu bar, and so the same key.
    QWidget* compose = openCompose();
    ASSERT_TRUE(compose);
    ASSERT_FALSE(shownSettings());
    QTest::keyClick(compose, Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_TRUE(testing::processEventsUntil([] { return shownSettings() != nullptr; }, 5s));
}

TEST_F(ProgramCommandsViewTest, HelpAboutNamesTheProgramItsVersionAndLicence)
{
    MainWindow& main = windows->mainWindow();
    chooseFromMenu(*main.commandsMenu(), QStringLiteral("helpMenu"), QStringLiteral("menu.about"));
    // Looked up again at each poll and kept through the capture, so after the wait it points at
    // the visible dialog.
    QMessageBox* about = nullptr;
    ASSERT_TRUE(testing::processEventsUntil([&] {
        about = main.findChild<QMessageBox*>(QStringLiteral("aboutDialog"));
        return about && about->isVisible();
    }, 5s));
    EXPECT_EQ(about->windowTitle(), QStringLiteral("About Corvane"));
    EXPECT_EQ(about->text(), QStringLiteral("Corvane"));
    const QString details = about->informativeText();
    EXPECT_TRUE(details.startsWith(QStringLiteral("Version 0.1.0 (build "))) << details.toStdString();
    // This build was configured with no licence identifier.
    EXPECT_TRUE(details.endsWith(QStringLiteral("\nThis build names no licence."))) << details.toStdString();
    QTest::keyClick(about, Qt::Key_Escape);
    // Waits until the main window has no message box child at all; a dialog that was merely hidden
    // would fail here.
    EXPECT_TRUE(testing::processEventsUntil([&] { return !main.findChild<QMessageBox*>(); }, 5s));
}

TEST_F(ProgramCommandsViewTest, CheckForUpdatesInABuildWithoutAnUpdateHostSaysItHasNone)
{
    MainWindow& main = windows->mainWindow();
    // As the program wires it, for a build configured without CORVANE_UPDATE_HOST.
    UpdateController updates(HTTPTransport::shared(), UpdateFeed::address(""), "0.1.0");
    QObject::connect(&updates, &UpdateController::noticeReady, &main, &MainWindow::showUpdateNotice);
    // The callback refers to a local controller, so the menu entry may be chosen only while this
    // test body runs.
    windows->setCheckForUpdates([&updates] { updates.checkForUpdates(); });

    chooseFromMenu(*main.commandsMenu(), QStringLiteral("helpMenu"), QStringLiteral("menu.checkForUpdates"));
    auto* bar = main.findChild<UpdateNoticeBar*>();
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->isVisible());
    auto* text = bar->findChild<QLabel*>(QStringLiteral("text"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), qtTrId("update.noUpdateHost"));
}

TEST_F(ProgramCommandsViewTest, ThePaletteListsTheProgramsCommandsAndRunsThem)
{
    MainWindow& main = windows->mainWindow();
    QTest::keyClick(&main, Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(testing::processEventsUntil([&] { return main.palette() && main.palette()->isVisible(); }, 5s));
    CommandPalette& palette = *main.palette();
    // Before anything is typed, each command must be somewhere in the list; its position and the
    // other rows do not matter.
    for (const QString& id : {QStringLiteral("program-preferences"), QStringLiteral("program-about"),
             QStringLiteral("program-quit")}) {
        const std::vector<PaletteItem>& items = palette.rows().items();
        EXPECT_TRUE(std::ranges::any_of(items, [&](const PaletteItem& item) { return item.id == id; }))
            << id.toStdString();
    }
    QTest::keyClicks(palette.queryField(), QStringLiteral("Preferences"));
    ASSERT_FALSE(palette.rows().items().empty());
    // Refers into the palette's own rows, so it is read before Return runs the command.
    const PaletteItem& first = palette.rows().items().front();
    EXPECT_EQ(first.id, QStringLiteral("program-preferences"));
    EXPECT_EQ(first.keys, QStringLiteral("Ctrl+,"));
    QTest::keyClick(palette.queryField(), Qt::Key_Return);
    EXPECT_TRUE(testing::processEventsUntil([] { return shownSettings() != nullptr; }, 5s));
    shownSettings()->window()->close();

    // Ctrl+K has to reach the main window again after the settings window was opened and closed.
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    QTest::keyClick(&main, Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(testing::processEventsUntil([&] { return main.palette() && main.palette()->isVisible(); }, 5s));
    QTest::keyClicks(main.palette()->queryField(), QStringLiteral("Quit"));
    ASSERT_FALSE(main.palette()->rows().items().empty());
    EXPECT_EQ(main.palette()->rows().items().front().id, QStringLiteral("program-quit"));
    QTest::keyClick(main.palette()->queryField(), Qt::Key_Return);
    EXPECT_TRUE(testing::processEventsUntil([&] { return programEnds == 1; }, 5s));
    EXPECT_FALSE(main.isVisible());
}

}  // namespace
}  // namespace corvane
