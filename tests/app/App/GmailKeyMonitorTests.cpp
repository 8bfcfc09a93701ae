// The single-key style: the key table, and the monitor's decisions on a started model (which keys
// it takes, when it leaves them alone, the "g" prefix and its time-out on the model's clock).
#include "App/AppModel.h"
#include "App/Shortcuts/GmailKeys.h"
#include "QtEventLoop.h"
#include "Queue/QueueStore.h"
#include "StartedModel.h"

#include <QObject>

#include <gtest/gtest.h>

#include <map>

namespace corvane::testing {
namespace {

using Action = ShortcutAction;

TEST(GmailKeysTest, MapsEachKeyAndTheGoToPairs)
{
    const std::optional<QString> g = QStringLiteral("g");
    const struct {
        const char* key;
        std::optional<QString> pending;
        std::optional<Action> action;
        std::optional<QString> newPending;
    } cases[]{
        {"c", {}, Action::compose, {}},
        {"r", {}, Action::reply, {}},
        {"a", {}, Action::replyAll, {}},
        {"f", {}, Action::forward, {}},
        {"e", {}, Action::archive, {}},
        {"y", {}, Action::archive, {}},
        {"#", {}, Action::deleteMessages, {}},
        {"s", {}, Action::toggleFlag, {}},
        {"I", {}, Action::markRead, {}},
        {"U", {}, Action::markUnread, {}},
        {"v", {}, Action::moveTo, {}},
        {"b", {}, Action::snooze, {}},
        {"j", {}, Action::next, {}},
        {"k", {}, Action::previous, {}},
        {"/", {}, Action::search, {}},
        {"?", {}, Action::palette, {}},
        {"g", {}, {}, g},
        // Exact case without a prefix: shifted letters are other keys.
        {"C", {}, {}, {}},
        {"E", {}, {}, {}},
        {"i", {}, {}, {}},
        {"u", {}, {}, {}},
        {"G", {}, {}, {}},
        {"x", {}, {}, {}},
        // After "g", either case; anything else ends the prefix.
        {"i", g, Action::goInbox, {}},
        {"I", g, Action::goInbox, {}},
        {"t", g, Action::goSent, {}},
        {"d", g, Action::goDrafts, {}},
        {"A", g, Action::goArchive, {}},
        {"g", g, {}, {}},
        {"x", g, {}, {}},
        {"e", g, {}, {}},
        // Only "g" is a prefix.
        {"e", QStringLiteral("x"), Action::archive, {}},
    };
    for (const auto& testCase : cases) {
        const GmailKeys::Result result = GmailKeys::action(QString::fromUtf8(testCase.key), testCase.pending);
        EXPECT_EQ(result.action, testCase.action)
            << testCase.key << " after " << testCase.pending.value_or("-").toStdString();
        EXPECT_EQ(result.pending, testCase.newPending) << testCase.key;
    }
}

class GmailKeyMonitorTest : public StartedModel {
protected:
    void SetUp() override
    {
        startModel({.userDefault = defaultsFrom(defaults)});
        defaults[QStringLiteral("shortcutStyle")] = QStringLiteral("gmail");
        account = addAccount("a@example.org");
        inbox = addMailbox(account, "INBOX", MailboxRole::inbox);
        archive = addMailbox(account, "Archive", MailboxRole::archive);
        settle();
        for (int row = 0; row < 4; ++row) {
            rows.push_back(addMessage(account, inbox,
                [this](Message& message) { message.date = clock->now() - std::chrono::minutes(messages); }));
        }
        show(rows);
        monitor().setWindow(&window);
    }

    GmailKeyMonitor& monitor() { return model->keyMonitor(); }

    bool key(const char* text, Qt::KeyboardModifiers modifiers = Qt::NoModifier, GmailKeyMonitor::Focus focus = {})
    {
        return monitor().handleKey(QString::fromUtf8(text), modifiers, focus);
    }

    std::vector<QueuedAction> queued()
    {
        model->context().mail()->waitForStoreWork();
        return QueueStore(*store).queuedActions(std::nullopt);
    }

    std::map<QString, QVariant> defaults;
    QObject window;
    std::int64_t account = 0, inbox = 0, archive = 0;
    std::vector<std::int64_t> rows;
};

TEST_F(GmailKeyMonitorTest, PlainKeysRunTheirCommandsAndAreSwallowed)
{
    model->list().setSelectedMessageId(rows[0]);
    EXPECT_TRUE(key("j"));
    EXPECT_EQ(model->list().selectedMessageIds(), (std::set<std::int64_t>{rows[1]}));
    EXPECT_TRUE(key("k"));
    EXPECT_EQ(model->list().selectedMessageIds(), (std::set<std::int64_t>{rows[0]}));

    EXPECT_TRUE(key("e"));
    ASSERT_EQ(queued().size(), 1u);
    EXPECT_EQ(queued()[0].action.kind(), MailAction::Kind::archive);
    EXPECT_EQ(model->list().selectedMessageIds(), (std::set<std::int64_t>{rows[1]}));
    // Shift is allowed: "#" is Shift-3 on many layouts.
    EXPECT_TRUE(key("#", Qt::ShiftModifier | Qt::KeypadModifier));
    EXPECT_EQ(queued().back().action.kind(), MailAction::Kind::trash);

    // A key runs even where the gate says no: two selected, "r" does nothing and is still taken.
    model->list().setSelectedMessageIds({rows[2], rows[3]});
    EXPECT_TRUE(key("r"));
    EXPECT_TRUE(key("?"));
    EXPECT_EQ(model->commands().palette(), PaletteMode::commands);

    // Keys without a command reach the window.
    model->commands().setPalette(std::nullopt);
    EXPECT_FALSE(key("C"));
    EXPECT_FALSE(key("x"));
    EXPECT_FALSE(key("ee"));
    EXPECT_FALSE(key(""));
}

TEST_F(GmailKeyMonitorTest, GoToPairsWaitForTheirSecondKeyLessThanATimeOut)
{
    model->list().setSelection(MailboxSelection::mailbox(archive));
    EXPECT_TRUE(key("g"));
    EXPECT_EQ(monitor().pending(), "g");
    clock->advance(std::chrono::milliseconds(1499));
    EXPECT_TRUE(key("I"));
    EXPECT_EQ(model->list().selection(), MailboxSelection::mailbox(inbox));
    EXPECT_EQ(monitor().pending(), std::nullopt);

    // At 1.5 s the prefix is gone: a plain "i" has no command and goes on to the window.
    model->list().setSelection(MailboxSelection::mailbox(archive));
    EXPECT_TRUE(key("g"));
    clock->advance(std::chrono::milliseconds(1500));
    EXPECT_FALSE(key("i"));
    EXPECT_EQ(model->list().selection(), MailboxSelection::mailbox(archive));
    EXPECT_EQ(monitor().pending(), std::nullopt);

    // "g" "g": the second is not taken and ends the prefix; a third starts a new one.
    EXPECT_TRUE(key("g"));
    EXPECT_FALSE(key("g"));
    EXPECT_EQ(monitor().pending(), std::nullopt);
    EXPECT_TRUE(key("g"));
    EXPECT_EQ(monitor().pending(), "g");
    // "g" "x": nothing runs, the "x" goes on, the prefix ends.
    EXPECT_FALSE(key("x"));
    EXPECT_EQ(monitor().pending(), std::nullopt);
    EXPECT_TRUE(key("g"));
    EXPECT_TRUE(key("a"));
    EXPECT_EQ(model->list().selection(), MailboxSelection::mailbox(archive));
}

TEST_F(GmailKeyMonitorTest, LeavesKeysAloneOutsideTheStyleAndTheMainWindowsPlainList)
{
    model->list().setSelectedMessageId(rows[0]);
    EXPECT_TRUE(key("g"));
    clock->advance(std::chrono::milliseconds(100));
    // None of these is taken, and none of them touches the waiting "g".
    for (const Qt::KeyboardModifier modifier : {Qt::ControlModifier, Qt::AltModifier, Qt::MetaModifier}) {
        EXPECT_FALSE(key("e", modifier));
    }
    EXPECT_FALSE(key("e", Qt::NoModifier, {.textFocused = true}));
    EXPECT_FALSE(key("e", Qt::NoModifier, {.sheetAttached = true}));
    model->commands().setPalette(PaletteMode::move);
    EXPECT_FALSE(key("e"));
    model->commands().setPalette(std::nullopt);
    model->folders().setFolderSheet(FolderSheet{.kind = FolderSheet::Create{account, std::nullopt}});
    EXPECT_FALSE(key("e"));
    model->folders().setFolderSheet(std::nullopt);
    monitor().setWindow(nullptr);
    EXPECT_FALSE(key("e"));
    monitor().setWindow(&window);
    for (const QVariant& style : {QVariant(), QVariant(QStringLiteral("corvane")), QVariant(QStringLiteral("Gmail"))}) {
        defaults[QStringLiteral("shortcutStyle")] = style;
        EXPECT_FALSE(key("e"));
    }
    EXPECT_TRUE(queued().empty());
    defaults[QStringLiteral("shortcutStyle")] = QStringLiteral("gmail");
    EXPECT_EQ(monitor().pending(), "g");
    EXPECT_TRUE(key("t"));
    EXPECT_TRUE(queued().empty());

    // The main window going away ends the style's keys.
    {
        QObject shortLived;
        monitor().setWindow(&shortLived);
    }
    EXPECT_FALSE(key("e"));
}

}  // namespace
}  // namespace corvane::testing
