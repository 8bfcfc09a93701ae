// The rules pane and the rule editor sheet over a started model: the empty state, the rows and
// what their controls store, ordering by drag, the editor's refusals with their reasons and its
// targets, and screenshots of both in English and Swedish.
#include "App/AppModel.h"
#include "App/Rules/RuleEditing.h"
#include "App/Translations.h"
#include "Automation/RuleStore.h"
#include "QtEventLoop.h"
#include "Screenshot.h"
#include "StartedModel.h"
#include "Views/Settings/RuleEditorSheet.h"
#include "Views/Settings/RulesSettingsView.h"
#include "Views/Icons.h"
#include "Views/SettingsView.h"
#include "WidgetLookup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace corvane::testing {
namespace {

using Field = MailRule::Field;
using Op = MailRule::Operator;
using Kind = MailRule::ActionKind;

// Each test builds its own pane over the started model and finds controls by object name. Results
// are checked twice where it matters: in the widgets and by reading the store through a fresh
// RuleStore, so a change shown but never stored would fail.
class RulesSettingsViewTest : public StartedModel {
protected:
    void SetUp() override
    {
        startModel();
        Icons::ensureTheme();
        account = addAccount("anna@example.org");
        inbox = addMailbox(account, "INBOX", MailboxRole::inbox);
        archive = addMailbox(account, "Archive", MailboxRole::archive);
        // The ids of Sent and Trash are not kept, but both mailboxes matter: the editor test
        // expects Sent among the move targets and Trash left out.
        addMailbox(account, "Sent", MailboxRole::sent);
        addMailbox(account, "Trash", MailboxRole::trash);
        receipts = addMailbox(account, "Receipts");
        settle();
    }

    void TearDown() override
    {
        // The pane was built on *model, so it has to go before the base class takes the fixture
        // down.
        pane.reset();
        StartedModel::TearDown();
    }

    RulesSettingsView& open()
    {
        pane = std::make_unique<RulesSettingsView>(*model);
        pane->resize(SettingsView::paneSize);
        pane->show();
        finish();
        return *pane;
    }

    // Lets a change run its full course. The first pass delivers queued events that may start
    // work, the wait lets the rule list complete it, and the second pass brings the outcome to the
    // widgets. Checks made without it could read the old rows.
    void finish()
    {
        processPendingEvents();
        model->ruleList().waitForWork();
        processPendingEvents();
    }

    // The returned id is dereferenced unchecked, so pass only rules that the store accepts.
    std::int64_t storeRule(MailRule rule) { return *RuleStore(*store).saveRule(rule, clock->now()).id; }

    // Three rules: the second switched off.
    void storeThreeRules()
    {
        // The only one of the three bound to an account, because its move names a mailbox of that
        // account. The archive and flag actions below need no target.
        storeRule({.name = "Receipts",
            .accountId = account,
            .conditions = {{Field::from, Op::endsWith, "@shop.example"}, {Field::subject, Op::contains, "receipt"}},
            .actions = {{Kind::move, receipts}, {Kind::markRead, std::nullopt}}});
        storeRule({.name = "Newsletters",
            .matchAll = false,
            .conditions = {{Field::subject, Op::contains, "newsletter"}, {Field::from, Op::contains, "news@"}},
            .actions = {{Kind::archive, std::nullopt}},
            .enabled = false});
        storeRule({.name = "Boss",
            .conditions = {{Field::from, Op::isEqual, "boss@example.org"}, {Field::hasAttachment, Op::contains, ""}},
            .actions = {{Kind::flag, std::nullopt}},
            .stopProcessing = true});
    }

    // Reads the store and not the list widget, in the order the store returns its rules.
    std::vector<std::string> storedNames()
    {
        std::vector<std::string> names;
        for (const MailRule& rule : RuleStore(*store).rules()) {
            names.push_back(rule.name);
        }
        return names;
    }

    // Looks the row widget up anew on each call, so a test need not hold a pointer across a change
    // that refreshes the list.
    QWidget* row(int index) { return child<QListWidget>(*pane, "list")->itemWidget(child<QListWidget>(*pane, "list")->item(index)); }

    // Call this only while a sheet is open, since the pointer is dereferenced either way. Tests
    // that expect a closed sheet compare pane->editor() with nullptr instead.
    RuleEditorSheet& editor()
    {
        EXPECT_NE(pane->editor(), nullptr);
        return *pane->editor();
    }

    void saveEditor()
    {
        RuleEditorSheet& sheet = editor();
        QTest::mouseClick(child<QPushButton>(sheet, "save"), Qt::LeftButton);
        // A save ends in one of two ways: the sheet is gone because the rule was stored, or it is
        // still there and no longer saving because the rule was refused. The null test has to come
        // first. After a successful save, references to the sheet must not be used.
        EXPECT_TRUE(processEventsUntil([&] { return !pane->editor() || !pane->editor()->editing().saving(); }));
        finish();
    }

    std::vector<QString> entries(const QComboBox& combo)
    {
        std::vector<QString> texts;
        for (int index = 0; index < combo.count(); ++index) {
            texts.push_back(combo.itemText(index));
        }
        return texts;
    }

    // Created by open() and replaced if open() is called again. Null until then, so row() and
    // editor() need open() first.
    std::unique_ptr<RulesSettingsView> pane;
    std::int64_t account = 0, inbox = 0, archive = 0, receipts = 0;
};

TEST_F(RulesSettingsViewTest, WithoutRulesThePaneSaysSoAndTheNewRuleIsRefusedForItsName)
{
    open();
    EXPECT_TRUE(shown(child<QLabel>(*pane, "empty")));
    EXPECT_FALSE(shown(child<QListWidget>(*pane, "list")));
    EXPECT_FALSE(child<QPushButton>(*pane, "runAll")->isEnabled());

    QTest::mouseClick(child<QPushButton>(*pane, "add"), Qt::LeftButton);
    RuleEditorSheet& sheet = editor();
    EXPECT_FALSE(shown(child<QLabel>(sheet, "error")));
    saveEditor();
    // An assertion that stops the test, because the lines below go on using the reference to this
    // same sheet.
    ASSERT_EQ(pane->editor(), &sheet) << "the sheet stays open";
    EXPECT_TRUE(shown(child<QLabel>(sheet, "error")));
    EXPECT_EQ(child<QLabel>(sheet, "error")->text(), qtTrId("rules.error.emptyName"));

    QTest::keyClicks(child<QLineEdit>(sheet, "name"), "Shop");
    // The value field is looked up inside condition-0, as the name "value" identifies a field only
    // within its own condition row.
    QTest::keyClicks(child<QLineEdit>(*child<QWidget>(sheet, "condition-0"), "value"), "shop.example");
    saveEditor();
    EXPECT_EQ(pane->editor(), nullptr) << "a stored rule closes the sheet";
    EXPECT_EQ(storedNames(), std::vector<std::string>{"Shop"});
    EXPECT_TRUE(shown(child<QListWidget>(*pane, "list")));
    EXPECT_FALSE(shown(child<QLabel>(*pane, "empty")));
    EXPECT_TRUE(child<QPushButton>(*pane, "runAll")->isEnabled());
}

TEST_F(RulesSettingsViewTest, RowsSwitchRunAndDeleteTheirRuleAndADragStoresTheOrder)
{
    storeThreeRules();
    open();
    auto* list = child<QListWidget>(*pane, "list");
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(child<QLabel>(*row(0), "name")->text(), QStringLiteral("Receipts"));
    EXPECT_FALSE(child<QCheckBox>(*row(1), "enabled")->isChecked());

    child<QCheckBox>(*row(1), "enabled")->click();
    finish();
    // The store proves that the click was saved, and the next line that the row shown afterwards
    // agrees with it.
    EXPECT_TRUE(RuleStore(*store).rules()[1].enabled);
    EXPECT_TRUE(child<QCheckBox>(*row(1), "enabled")->isChecked());

    // The list widget's own drop moves the row in its model; the first row goes to the end.
    list->model()->moveRow(QModelIndex(), 0, QModelIndex(), 3);
    finish();
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"Newsletters", "Boss", "Receipts"}));
    std::vector<std::int64_t> positions;
    for (const MailRule& rule : RuleStore(*store).rules()) {
        positions.push_back(rule.sortOrder);
    }
    // The new order is stored as positions counted from zero without gaps: Receipts goes from 0 to
    // 2, Newsletters from 1 to 0 and Boss from 2 to 1.
    EXPECT_EQ(positions, (std::vector<std::int64_t>{0, 1, 2}));
    EXPECT_EQ(child<QLabel>(*row(0), "name")->text(), QStringLiteral("Newsletters"));

    // Run now runs that one rule and reports what it matched.
    addMessage(account, inbox, [](Message& m) { m.subject = "Weekly newsletter"; });
    // Triggering the action by name does the same as choosing it, without opening the menu. Row 0
    // is Newsletters after the move, and its matchAll is false, so the subject alone is enough for
    // the new message to match.
    child<QToolButton>(*row(0), "more")->menu()->findChild<QAction*>("runNow")->trigger();
    EXPECT_TRUE(processEventsUntil([&] { return model->notices().notice().has_value(); }));
    EXPECT_EQ(model->notices().notice()->text, QStringLiteral("Rules matched 1 message."));

    // Deletes whatever rule is first on each pass, so the store holds 2, 1 and then 0 rules.
    for (int remaining = 2; remaining >= 0; --remaining) {
        child<QToolButton>(*row(0), "more")->menu()->findChild<QAction*>("delete")->trigger();
        finish();
        EXPECT_EQ(storedNames().size(), static_cast<std::size_t>(remaining));
    }
    EXPECT_TRUE(shown(child<QLabel>(*pane, "empty")));
    EXPECT_FALSE(child<QPushButton>(*pane, "runAll")->isEnabled());
}

TEST_F(RulesSettingsViewTest, TheEditorOffersEveryValidFolderWhateverTheMainWindowShows)
{
    storeRule({.name = "Receipts",
        .accountId = account,
        .conditions = {{Field::from, Op::contains, "shop"}},
        .actions = {{Kind::move, receipts}, {Kind::flag, std::nullopt}}});
    // The main window shows the rule's target.
    model->list().setSelection(MailboxSelection::mailbox(receipts));
    open();
    QTest::mouseDClick(row(0), Qt::LeftButton);
    RuleEditorSheet& sheet = editor();
    auto* target = child<QComboBox>(*child<QWidget>(sheet, "action-0"), "target");
    ASSERT_NE(target, nullptr);
    // Folders with a role appear under their translated names and Receipts under its own. Sent
    // comes before Archive although it was added later, so the order is not that of creation.
    EXPECT_EQ(entries(*target),
        (std::vector<QString>{qtTrId("rules.target.choose"), qtTrId("mailbox.inbox"), qtTrId("mailbox.sent"),
            qtTrId("mailbox.archive"), QStringLiteral("Receipts")}));
    EXPECT_EQ(target->currentText(), QStringLiteral("Receipts"));

    // A label needs labels, which this account has none of.
    auto* kind = child<QComboBox>(*child<QWidget>(sheet, "action-0"), "kind");
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the test
    // emits it by hand. The entry is found by its data, which keeps the test independent of the
    // order of kinds.
    kind->setCurrentIndex(kind->findData(static_cast<int>(Kind::label)));
    emit kind->activated(kind->currentIndex());
    processPendingEvents();
    EXPECT_TRUE(shown(child<QLabel>(*child<QWidget>(sheet, "action-0"), "noTargets")));
    // Changing the kind also drops the old target: the receipts mailbox id must not live on as a
    // label id.
    EXPECT_EQ(sheet.editing().draft().rule().actions[0], (MailRule::Action{Kind::label, std::nullopt}));

    // All accounts: no target can be named, and saving says why.
    auto* accountPicker = child<QComboBox>(sheet, "account");
    // Index 0 is the entry for all accounts.
    accountPicker->setCurrentIndex(0);
    emit accountPicker->activated(0);
    processPendingEvents();
    EXPECT_TRUE(shown(child<QLabel>(*child<QWidget>(sheet, "action-0"), "chooseAccountFirst")));
    saveEditor();
    EXPECT_EQ(child<QLabel>(sheet, "error")->text(), qtTrId("rules.error.needsAccount"));
    QTest::mouseClick(child<QPushButton>(sheet, "cancel"), Qt::LeftButton);
    finish();
    // The edits lived only in the sheet's draft, so the stored rule still has its move to Receipts
    // and its flag.
    EXPECT_EQ(RuleStore(*store).rules()[0].actions, (std::vector<MailRule::Action>{{Kind::move, receipts}, {Kind::flag, std::nullopt}}))
        << "cancelling stores nothing";
}

TEST_F(RulesSettingsViewTest, ThePaneWithThreeRulesAndTheEditorWithItsReasonInEnglishAndSwedish)
{
    storeThreeRules();
    for (const char* language : {"en", "sv"}) {
        // Set before open() so that the pane is built in this language, and in force until the end
        // of the pass, after the pane is gone.
        const Translations::LanguageOverride override(QString::fromLatin1(language));
        open();
        ASSERT_EQ(child<QListWidget>(*pane, "list")->count(), 3);
        saveShot(*pane, (std::string("rules-pane-") + language).c_str());

        MailRule invalid = RuleDraft::newRule();
        invalid.name = "Kvitton";
        invalid.conditions.push_back({Field::subject, Op::contains, ""});
        invalid.actions = {{Kind::move, std::nullopt}, {Kind::flag, std::nullopt}};
        // Hands the editor an unsaved rule directly. It has a name, so the name check passes, and
        // the empty subject value is the reason reported although the move has no target either.
        pane->edit(invalid);
        saveEditor();
        RuleEditorSheet& sheet = editor();
        EXPECT_EQ(child<QLabel>(sheet, "error")->text(), qtTrId("rules.error.emptyValue"));
        saveShot(sheet, (std::string("rules-editor-invalid-") + language).c_str());
        sheet.close();
        pane.reset();
    }
}

}  // namespace
}  // namespace corvane::testing
