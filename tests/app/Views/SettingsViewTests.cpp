// The settings window over a started model whose user defaults are a real QSettings file: the
// tabs, what the panes write (and do not), the shortcut grid, the undo stepper, the signature and
// template panes, and a screenshot of every tab in English and Swedish.
#include "App/AppModel.h"
#include "App/Settings/ShortcutGrid.h"
#include "App/Settings/StoredTexts.h"
#include "App/Translations.h"
#include "Compose/SignatureStore.h"
#include "Compose/TemplateStore.h"
#include "QtEventLoop.h"
#include "Screenshot.h"
#include "StartedModel.h"
#include "Views/CommandKeys.h"
#include "Views/MenuBar.h"
#include "Views/Settings/PlaceholderPanel.h"
#include "Views/SettingsView.h"
#include "WidgetLookup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace corvane::testing {
namespace {

// Each test runs against a model whose preference callbacks read and write one INI file. A test
// seeds that file with putDefault, opens a window with open, drives the widgets of a pane and
// checks with stored what reached the file. Signatures and templates go to the model's store
// instead, by way of storedTexts, so tests call finish before they look at the result.
class SettingsViewTest : public StartedModel {
protected:
    void SetUp() override
    {
        // The path must be set before startModel, because both callbacks copy it at the moment
        // they are created.
        path = QString::fromStdString((folder.path() / "settings.ini").string());
        // The callbacks build a QSettings per call. It writes its changes out when it is destroyed
        // at the end of the statement, so the next reader sees them.
        startModel({
            .userDefault = [path = path](const QString& key) { return QSettings(path, QSettings::IniFormat).value(key); },
            .setUserDefault = [path = path](const QString& key,
                                  const QVariant& value) { QSettings(path, QSettings::IniFormat).setValue(key, value); },
        });
    }

    void TearDown() override
    {
        // The window was built on the model, so it has to go before the base class tears down.
        view.reset();
        StartedModel::TearDown();
    }

    // QSettings cannot be copied; returning the temporary directly works because it is constructed
    // in place at the caller.
    QSettings stored() const { return QSettings(path, QSettings::IniFormat); }
    // Writes past the model, straight to the file. Seed a value before open, so that the panes
    // find it when they are built.
    void putDefault(const QString& key, const QVariant& value) { QSettings(path, QSettings::IniFormat).setValue(key, value); }

    // Replaces the current window. The new one is built before the old one is destroyed, and
    // references and panes taken from the old one dangle afterwards.
    SettingsView& open(int tab = 0)
    {
        // The second argument receives requests to set up an account; these tests follow none, so
        // it does nothing.
        view = std::make_unique<SettingsView>(*model, [](const AccountSetupTarget&) {});
        view->setCurrentIndex(tab);
        view->show();
        // Shortcuts reach only the active window.
        view->activateWindow();
        // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a
        // value. A failure is recorded and the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
        finish();
        return *view;
    }

    // Lets events and stored-text work take turns. An event can start work, and the result of that
    // work can arrive as an event that starts more, so one round would not be enough for two
    // linked steps.
    void finish()
    {
        processPendingEvents();
        model->storedTexts().waitForWork();
        processPendingEvents();
        model->storedTexts().waitForWork();
        processPendingEvents();
    }

    // Pages belong to the current window, so look them up again after each open.
    QWidget* pane(int tab) const { return view->widget(tab); }

    int rowCount(const QWidget& shortcuts) const
    {
        // Labels are named cell-row-column, so counting column 0 counts each row once: cell-12-0
        // matches, cell-12-1 and header-2 do not.
        return static_cast<int>(shortcuts.findChildren<QLabel*>(QRegularExpression("^cell-\\d+-0$")).size());
    }

    QString path;
    std::unique_ptr<SettingsView> view;
};

// Tab positions, which have to agree with the order of the titles in the first test. Tabs without
// a constant are given by number.
constexpr int general = 0;
constexpr int mail = 2;
constexpr int shortcuts = 3;
constexpr int compose = 6;
constexpr int templates = 7;

TEST_F(SettingsViewTest, TenTabsInOrderAtOneSizeWithPlaceholdersForPanesNotBuilt)
{
    SettingsView& settings = open();
    const char* titles[] = {"settings.general", "settings.accounts", "settings.mail", "shortcuts.settings",
        "rules.settings", "screener.settings", "settings.compose", "templates.settings", "settings.privacy",
        "settings.ai"};
    // Stops the test on a wrong count, because the loop uses the tab number as an index into the
    // ten titles.
    ASSERT_EQ(settings.count(), 10);
    for (int tab = 0; tab < settings.count(); ++tab) {
        SCOPED_TRACE(tab);
        EXPECT_EQ(settings.tabText(tab), qtTrId(titles[tab]));
        EXPECT_FALSE(settings.tabIcon(tab).isNull());
        settings.setCurrentIndex(tab);
        finish();
        // Checked after every switch, so a pane whose content would resize the window fails under
        // its own tab number.
        EXPECT_EQ(settings.size(), SettingsView::paneSize);
        const bool placeholder = tab == 8 || tab == 9;
        auto* panel = qobject_cast<PlaceholderPanel*>(pane(tab));
        // The cast gives null for a pane that is built, so this fails both when a placeholder is
        // missing and when one stands where a real pane belongs.
        EXPECT_EQ(panel != nullptr, placeholder);
        if (panel) {
            EXPECT_EQ(child<QLabel>(*panel, "title")->text(), settings.tabText(tab));
            EXPECT_EQ(child<QLabel>(*panel, "message")->text(), qtTrId("settings.placeholder"));
            EXPECT_EQ(child<QLabel>(*panel, "badge")->text(), qtTrId("placeholder.badge").toUpper());
            EXPECT_LE(child<QWidget>(*panel, "placeholderBadge")->width(), PlaceholderPanel::messageWidth);
        }
    }
}

TEST_F(SettingsViewTest, PanesOpenedAndClosedWithoutChangesWriteNoPreference)
{
    putDefault("markReadMode", "later");
    SettingsView& settings = open();
    // The compose tab is left out on purpose: showing it stores undoSendSeconds, which would add a
    // key to the list checked below.
    for (const int tab : {general, 1, mail, shortcuts, templates, 8}) {
        settings.setCurrentIndex(tab);
        finish();
    }
    // A stored value no option has is shown as the default and stays stored.
    EXPECT_EQ(child<QComboBox>(*pane(mail), "markReadMode")->currentData(), "open");
    EXPECT_EQ(child<QComboBox>(*pane(mail), "accountOnRows")->currentData(), "always");
    EXPECT_FALSE(child<QCheckBox>(*pane(mail), "confirmEmptyFolderDelete")->isChecked());
    EXPECT_TRUE(child<QRadioButton>(*pane(shortcuts), "corvane")->isChecked());
    // The window is closed before the file is read, so a write made while closing would be caught
    // too.
    view.reset();
    // Comparing the whole key list also catches a pane that writes its own default, which a check
    // of single values would miss.
    EXPECT_EQ(stored().allKeys(), QStringList({"markReadMode"}));
    EXPECT_EQ(stored().value("markReadMode"), "later");
}

TEST_F(SettingsViewTest, MailPaneWritesWhatTheUserChooses)
{
    open(mail);
    auto* markRead = child<QComboBox>(*pane(mail), "markReadMode");
    ASSERT_EQ(markRead->itemText(1), qtTrId("settings.mail.markRead.delay"));
    // QComboBox emits activated for a choice by the user, not for setCurrentIndex. Emitting it by
    // hand leaves the current index alone, so the pane has to take the value from the index passed
    // along.
    emit markRead->activated(1);
    EXPECT_EQ(stored().value("markReadMode"), "delay");
    auto* scope = child<QComboBox>(*pane(mail), "searchScope");
    emit scope->activated(1);
    EXPECT_EQ(stored().value("searchScope"), "mailbox");
    child<QCheckBox>(*pane(mail), "confirmEmptyFolderDelete")->click();
    EXPECT_TRUE(stored().value("confirmEmptyFolderDelete").toBool());
    // Three choices, three keys: settings the user did not touch, such as accountOnRows, must not
    // be written along with them.
    EXPECT_EQ(stored().allKeys().size(), 3);
}

TEST_F(SettingsViewTest, ShortcutGridFollowsTheStyle)
{
    open(shortcuts);
    QWidget& page = *pane(shortcuts);
    EXPECT_EQ(rowCount(page), 16);
    EXPECT_EQ(page.findChild<QLabel*>("header-2"), nullptr);
    EXPECT_EQ(child<QLabel>(page, "explanation")->text(), qtTrId("shortcuts.style.corvaneInfo"));

    child<QRadioButton>(page, "gmail")->click();
    // The choice must be stored by the time click returns; the grid gets a turn of the event loop
    // before its cells are counted.
    EXPECT_EQ(stored().value("shortcutStyle"), "gmail");
    processPendingEvents();
    // The Gmail style adds five rows to the 16 and a third column, whose header is header-2.
    EXPECT_EQ(rowCount(page), 21);
    EXPECT_EQ(child<QLabel>(page, "header-2")->text(), qtTrId("shortcuts.column.gmail"));
    EXPECT_EQ(child<QLabel>(page, "explanation")->text(), qtTrId("shortcuts.style.gmailInfo"));
}

// The expected keys come from a real MenuBar on the same model, so a key changed in the menus but
// not in the grid, or the other way round, fails here.
TEST_F(SettingsViewTest, ShortcutGridShowsEachKeyAsTheMenusDo)
{
    using enum ShortcutAction;
    using Entry = MenuBar::Entry;
    QWidget window;
    const MenuBar menus(*model, &window);
    // Inside this test compose means the shortcut action, because the using enum hides the tab
    // constant of that name. Actions without a menu entry are left out of the map and checked by
    // other means below.
    const std::map<ShortcutAction, Entry> entries{{compose, Entry::newMessage}, {reply, Entry::reply},
        {replyAll, Entry::replyAll}, {forward, Entry::forward}, {archive, Entry::archive},
        {deleteMessages, Entry::deleteMessages}, {toggleRead, Entry::toggleRead}, {toggleFlag, Entry::toggleFlag},
        {moveTo, Entry::moveTo}, {snooze, Entry::snooze}, {search, Entry::search}, {palette, Entry::palette},
        {newFolder, Entry::newFolder}, {goInbox, Entry::unifiedInbox}};
    open(shortcuts);
    QWidget& page = *pane(shortcuts);
    // The order matters: the loop ends in the Gmail style, and the checks after it read column 2,
    // which the other style does not have.
    for (const bool singleKey : {false, true}) {
        child<QRadioButton>(page, singleKey ? "gmail" : "corvane")->click();
        processPendingEvents();
        const ShortcutGrid grid = ShortcutGrid::forStyle(singleKey);
        ASSERT_EQ(rowCount(page), static_cast<int>(grid.rows.size()));
        // Counts the rows found in the map. All 14 entries must turn up in both styles; without
        // the count, an action missing from the grid would go unnoticed.
        int matched = 0;
        for (std::size_t row = 0; row < grid.rows.size(); ++row) {
            const ShortcutAction action = grid.rows[row].action;
            SCOPED_TRACE(QStringLiteral("%1 row %2").arg(singleKey).arg(row).toStdString());
            const auto cell = [&](int column) {
                // The temporary byte array lives until the end of the full expression, so the name
                // stays valid during the lookup.
                return child<QLabel>(page, QStringLiteral("cell-%1-%2").arg(row).arg(column).toLatin1().constData())
                    ->text();
            };
            const QString key = cell(1);
            // Three cases: an action in the menus shows the menu's shortcut, one with a Corvane
            // key but no menu entry shows its command key, and one without a Corvane key shows a
            // dash.
            if (const auto entry = entries.find(action); entry != entries.end()) {
                EXPECT_EQ(key, menus.action(entry->second)->shortcut().toString(QKeySequence::NativeText));
                ++matched;
            } else if (ShortcutInfo::of(action).corvane) {
                EXPECT_EQ(key, commandKey(action).toString(QKeySequence::NativeText));
            } else {
                EXPECT_EQ(key, "–");
            }
            // Column 0 names the action, so the key columns start at 1. Mac modifier symbols must
            // not appear in them.
            for (int column = 1; column < grid.header.size(); ++column) {
                EXPECT_FALSE(cell(column).contains(QRegularExpression("[⌘⌃⌥⇧⌫]"))) << cell(column).toStdString();
            }
        }
        EXPECT_EQ(matched, static_cast<int>(entries.size()));
    }
    // Keys as the menus write them, a single key as it is typed.
    EXPECT_EQ(child<QLabel>(page, "cell-4-1")->text(), "Ctrl+Alt+A");
    EXPECT_EQ(child<QLabel>(page, "cell-7-2")->text(), "Shift+I");
    // The same row 4 reads Ctrl+Alt+A in column 1 and E in column 2.
    EXPECT_EQ(child<QLabel>(page, "cell-4-2")->text(), "E");
}

TEST_F(SettingsViewTest, AStyleInAnotherSpellingShowsTheDefaultStyle)
{
    // The style is matched with case, so GMAIL is not gmail and counts as an unknown value.
    putDefault("shortcutStyle", "GMAIL");
    open(shortcuts);
    EXPECT_EQ(rowCount(*pane(shortcuts)), 16);
    EXPECT_TRUE(child<QRadioButton>(*pane(shortcuts), "corvane")->isChecked());
    // The unknown spelling stays in the file: the pane falls back for display without correcting
    // what is stored.
    EXPECT_EQ(stored().value("shortcutStyle"), "GMAIL");
}

TEST_F(SettingsViewTest, UndoDelayIsSettledWhenTheComposePaneShowsAndSteppedWithinItsRange)
{
    struct Case {
        const char* name;
        QVariant stored;
        int shown;
        int afterUp;
    };
    // The range is 5 to 30 seconds in steps of 5, with 10 when nothing is stored. 3 is raised to 5
    // and 45 lowered to 30, where a press on undoMore changes nothing. A value inside the range is
    // kept and not rounded to a step: 12 becomes 17.
    const Case cases[] = {
        {"missing", QVariant(), 10, 15},
        {"too short", 3, 5, 10},
        {"too long", 45, 30, 30},
        {"inside", 12, 12, 17},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Removes what the previous case stored, so that the missing case and the seeded ones
        // start from an empty file.
        stored().clear();
        if (test.stored.isValid()) {
            putDefault("undoSendSeconds", test.stored);
        }
        open(compose);
        auto* label = child<QLabel>(*pane(compose), "undoSeconds");
        EXPECT_EQ(
            label->text(), qtTrId("settings.compose.undoSeconds ", test.shown).arg(QLocale().toString(test.shown)));
        // Showing the pane is enough to store the settled value: a stored 45 is already 30 before
        // any click.
        EXPECT_EQ(stored().value("undoSendSeconds").toInt(), test.shown);
        QTest::mouseClick(child<QToolButton>(*pane(compose), "undoMore"), Qt::LeftButton);
        EXPECT_EQ(stored().value("undoSendSeconds").toInt(), test.afterUp);
    }
    // The last case left 17 stored. Eight steps of 5 are more than it takes to reach the lower
    // end, so the extra presses show that the value stops at 5.
    for (int press = 0; press < 8; ++press) {
        QTest::mouseClick(child<QToolButton>(*pane(compose), "undoLess"), Qt::LeftButton);
    }
    EXPECT_EQ(stored().value("undoSendSeconds").toInt(), 5);
}

TEST_F(SettingsViewTest, SignatureIsSavedAndTheNoteShowsOnceStored)
{
    open(compose);
    QWidget& page = *pane(compose);
    EXPECT_TRUE(shown(child<QLabel>(page, "noAccounts")));
    // Closed before the account is added, so the next window builds its pane with the account
    // already there; the test does not rely on an open pane noticing it.
    view.reset();

    const std::int64_t account = addAccount("anna@example.org");
    settle();
    open(compose);
    QWidget& filled = *pane(compose);
    EXPECT_EQ(child<QComboBox>(filled, "account")->currentText(), "anna@example.org");
    auto* text = child<QPlainTextEdit>(filled, "signature");
    auto* save = child<QPushButton>(filled, "saveSignature");
    EXPECT_TRUE(save->isEnabled());
    EXPECT_FALSE(shown(child<QLabel>(filled, "saved")));
    text->setPlainText("Anna\nExempel AB");
    QTest::mouseClick(save, Qt::LeftButton);
    // The save runs as stored-text work, so both the store and the note are ready to check only
    // after this.
    finish();
    // Reads through a new SignatureStore, so the check sees what was saved and not what the editor
    // holds.
    EXPECT_EQ(SignatureStore(*store).signature(account), "Anna\nExempel AB");
    EXPECT_TRUE(shown(child<QLabel>(filled, "saved")));
    EXPECT_EQ(child<QLabel>(filled, "saved")->text(), qtTrId("settings.compose.saved"));
    // One typed character makes the text differ from the stored one, so the note has to disappear.
    QTest::keyClick(text, Qt::Key_Exclam);
    EXPECT_FALSE(shown(child<QLabel>(filled, "saved")));
}

TEST_F(SettingsViewTest, TemplatePaneAddsRenamesAndRemoves)
{
    open(templates);
    QWidget& page = *pane(templates);
    auto* list = child<QListWidget>(page, "templates");
    EXPECT_TRUE(shown(child<QLabel>(page, "empty")));
    EXPECT_TRUE(shown(child<QLabel>(page, "info")));
    EXPECT_FALSE(child<QToolButton>(page, "remove")->isEnabled());

    QTest::mouseClick(child<QToolButton>(page, "add"), Qt::LeftButton);
    finish();
    // Stops here if the template is missing, because item(0) is dereferenced below and would be
    // null.
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->currentRow(), 0);
    auto* name = child<QLineEdit>(page, "name");
    EXPECT_EQ(name->text(), qtTrId("templates.untitled"));
    EXPECT_FALSE(shown(child<QLabel>(page, "empty")));

    // Selects the untitled name, so that typing replaces it instead of adding to it.
    name->selectAll();
    QTest::keyClicks(name, "Svar");
    EXPECT_EQ(name->text(), "Svar");
    EXPECT_TRUE(child<QPushButton>(page, "save")->isEnabled());
    // Saves by Ctrl+S instead of the button. The shortcut needs the active window that open waits
    // for.
    QTest::keyClick(view->windowHandle(), Qt::Key_S, Qt::ControlModifier);
    finish();
    EXPECT_EQ(list->item(0)->text(), "Svar");
    // Saving a new name must not lose the selection, or the remove button below would have no
    // template to act on.
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_TRUE(shown(child<QLabel>(page, "saved")));
    EXPECT_EQ(TemplateStore(*store).templates().front().name, "Svar");

    QTest::mouseClick(child<QToolButton>(page, "remove"), Qt::LeftButton);
    finish();
    EXPECT_EQ(list->count(), 0);
    EXPECT_TRUE(shown(child<QLabel>(page, "info")));
    EXPECT_TRUE(TemplateStore(*store).templates().empty());
}

TEST_F(SettingsViewTest, EveryTabInEnglishAndSwedish)
{
    // Gives the compose and template panes something to show; without an account the compose pane
    // would show its noAccounts text.
    const std::int64_t account = addAccount("anna@example.org");
    SignatureStore(*store).setSignature("Anna Andersson\nExempel AB", account);
    TemplateStore(*store).saveTemplate(
        MailTemplate{.name = "Tack", .subject = "Tack!", .body = "Hej {förnamn}!\n\nTack för senast.", .createdAt = clock->now()});
    settle();
    for (const char* language : {"en", "sv"}) {
        // Must exist before the window is opened, so that the window is built in this language. It
        // ends with the loop body, after the window has been closed.
        const Translations::LanguageOverride override(QString::fromLatin1(language));
        SettingsView& settings = open();
        for (int tab = 0; tab < settings.count(); ++tab) {
            settings.setCurrentIndex(tab);
            finish();
            if (tab == templates) {
                // Selects the template, so the picture shows its content and not an empty editor.
                child<QListWidget>(*pane(tab), "templates")->setCurrentRow(0);
                finish();
            }
            // Names count tabs from 1: the template tab, index 7, is saved in Swedish as
            // settings-8-sv.
            const std::string name = "settings-" + std::to_string(tab + 1) + "-" + language;
            saveShot(settings, name.c_str());
        }
        view.reset();
    }
}

}  // namespace
}  // namespace corvane::testing
